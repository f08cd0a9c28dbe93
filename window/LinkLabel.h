#pragma once

#include <QLabel>

namespace velmora {

// A label that reports clicks, mouse movement over it and the mouse leaving it, and can show
// itself highlighted (hand cursor, orange) or plain (blue).
class LinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit LinkLabel(QWidget *parent = nullptr);

    void SetHighlighted(bool highlighted);

signals:
    void Clicked();
    void MouseMoved();
    void MouseLeft();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void SetColour(QRgb colour);

    bool m_pressed = false;
};

} // namespace velmora
