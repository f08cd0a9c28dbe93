
class QApplication;

namespace velmora {

#pragma once

// The program's own look: its style (Fusion with the program's colours) and the window's font.
class ApplicationLook
{
public:
    static void Apply(QApplication &application);
};

} // namespace velmora
