// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusLine.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

StatusLine::StatusLine(QWidget* parent) : QStatusBar(parent), text_font_(font()) {
  setSizeGripEnabled(false);
  connect(this, &QStatusBar::messageChanged, this, [this](const QString&) { FitText(); });
}

// The texts bring their own left margin (they begin with blanks), and there
// is no size grip or permanent widget to make room for.
QRect StatusLine::MessageRect() const {
  return contentsRect();
}

void StatusLine::FitText() {
  const QString text = currentMessage();
  const int room = MessageRect().width();
  QFont f = font();
  const int natural = QFontMetrics(f).horizontalAdvance(text);
  if (natural > room && room > 0) {
    // The stretch is a whole percentage: step down from the estimate until
    // the rounded glyph advances fit as well.
    for (int stretch = 100 * room / natural; stretch > 1; --stretch) {
      f.setStretch(stretch);
      if (QFontMetrics(f).horizontalAdvance(text) <= room) break;
    }
  }
  text_font_ = f;
  update();
}

void StatusLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOption opt;
  opt.initFrom(this);
  style()->drawPrimitive(QStyle::PE_PanelStatusBar, &opt, &p, this);
  p.setFont(text_font_);
  p.setPen(palette().windowText().color());
  p.drawText(MessageRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             currentMessage());
}

void StatusLine::resizeEvent(QResizeEvent* event) {
  QStatusBar::resizeEvent(event);
  FitText();
}

void StatusLine::changeEvent(QEvent* event) {
  QStatusBar::changeEvent(event);
  if (event->type() == QEvent::FontChange) FitText();
}
