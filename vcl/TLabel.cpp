/*
 * Replaces QLabel's default vertical centring, which would shift captions in taller labels.
 */
#include "vcl/TLabel.h"

TLabel::TLabel(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}
