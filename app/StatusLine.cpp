#include "StatusLine.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

StatusLine::StatusLine(QWidget* parent) : QStatusBar(parent), line_font_(font()) {
  setSizeGripEnabled(false);
  connect(this, &QStatusBar::messageChanged, this, [this](const QString&) { FitFont(); });
}

void StatusLine::SetLineFont(const QFont& font) {
  line_font_ = font;
  FitFont();
}

// The whole bar: the texts bring their own left margin (they begin with
// blanks), and there is no size grip or permanent widget to make room for.
QRect StatusLine::MessageRect() const { return contentsRect(); }

void StatusLine::FitFont() {
  const QString text = currentMessage();
  const int room = MessageRect().width();
  QFont f = line_font_;
  // Qt keeps the stretch as a whole percentage: step down from the estimate
  // until the rounded glyph advances fit as well.
  const int natural = QFontMetrics(f).horizontalAdvance(text);
  if (natural > room && room > 0) {
    int stretch = 100 * room / natural;
    for (; stretch > 1; --stretch) {
      f.setStretch(stretch);
      if (QFontMetrics(f).horizontalAdvance(text) <= room) break;
    }
  }
  if (font() != f) setFont(f);
  update();
}

void StatusLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOption opt;
  opt.initFrom(this);
  style()->drawPrimitive(QStyle::PE_PanelStatusBar, &opt, &p, this);
  p.setPen(palette().windowText().color());
  p.drawText(MessageRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             currentMessage());
}

void StatusLine::resizeEvent(QResizeEvent* event) {
  QStatusBar::resizeEvent(event);
  FitFont();
}
