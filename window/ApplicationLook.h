#pragma once

class QApplication;

// The program's own look: the Fusion style with a small style sheet.
class ApplicationLook
{
public:
    static void Apply(QApplication &application);
};
