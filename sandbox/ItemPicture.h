#pragma once

#include <string>

// A 160 by 160 JPEG picture for a catalogue id: a coloured tile with a pattern and the id's last
// digits, all derived from the id, so the same id always looks the same.
std::string DrawItemJpeg(long long id);
