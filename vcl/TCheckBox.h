/*
 * Adds Checked(), which also reads true for a partially checked box.
 */
#pragma once

#include <QCheckBox>

class TCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    using QCheckBox::QCheckBox;

    [[nodiscard]] bool Checked() const { return isChecked(); }
};
