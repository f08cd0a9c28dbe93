#pragma once

#include <string>
#include <string_view>

namespace velmora {

// A 160 by 160 JPEG picture for a catalogue id: a coloured tile with a pattern and the id's last
// digits, all derived from the id, so the same id always looks the same. A label (the item's
// kind, such as 连衣裙) is written across it in a CJK font when the system has one; without the
// font the picture has no label.
std::string DrawItemJpeg(long long id, std::string_view label = {});

// Readies the font cache that labels are drawn with; call before pictures are drawn on several
// threads at once.
void PrepareLabelFont();

} // namespace velmora
