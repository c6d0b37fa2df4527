#pragma once

#include "vcl/TButton.h"

#include <QPoint>
#include <QSize>
#include <QWidget>

#include <map>

// A top-level window laid out by its window description. The description
// places the window (Left, Top and its size are the outer frame's, as designed)
// and names each button's click handler in the button's "OnClick" property.
// Controls keep their designed places whatever size the window is given; it
// sets no minimum size of its own.
class TForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE setLeft)
    Q_PROPERTY(int Top READ Top WRITE setTop)

public:
    explicit TForm(QWidget *owner = nullptr);

    [[nodiscard]] int Left() const { return designedPos_.x(); }
    void setLeft(int left);
    [[nodiscard]] int Top() const { return designedPos_.y(); }
    void setTop(int top);

    // Gives the keyboard back to this window, and in it to `focus`, once a
    // dialog or box of its own has gone.
    void TakeKeyboardBack(QWidget *focus);

protected:
    using EventTable = std::map<QString, TNotifyEvent>;
    // Connects every button to the handler its description names; a name with
    // no handler is a fault in the program, not in its input.
    void BindEvents(const EventTable &handlers);

    bool event(QEvent *event) override;

private:
    void fitFrameToDesign();
    void nameInstalledFace();

    QPoint designedPos_;
    QSize designedSize_;
    bool frameFitted_ = false;
};
