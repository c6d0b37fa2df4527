/*
 * Adds Text(), which returns the real text even when echo mode masks it.
 */
#pragma once

#include <QLineEdit>

class TEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

    [[nodiscard]] QString Text() const { return text(); }
};
