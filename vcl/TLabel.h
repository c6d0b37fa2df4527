#pragma once

#include <QLabel>

// A caption drawn from its top-left corner, whatever the height it is given.
class TLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TLabel(QWidget *parent = nullptr);
};
