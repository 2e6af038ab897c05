// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// A processor die with pins, centred on (cx, cy), side s.
void DrawChip(QPainter& p, qreal cx, qreal cy, qreal s, const QColor& body, const QColor& pins) {
  p.setPen(QPen(pins, s / 24.0));
  const int kPins = 6;
  for (int i = 0; i < kPins; ++i) {
    // Pins sit at the middle of six equal strips. For the icon (centre 32, side 40) the first is
    // at 12 + 40 * 0.5 / 6 = 15.3 and the last at 48.7.
    const qreal t = cy - s / 2 + s * (i + 0.5) / kPins;
    const qreal u = cx - s / 2 + s * (i + 0.5) / kPins;
    // Each line crosses the whole die and sticks out 0.18 of the side at both ends. The body must
    // be painted afterwards, as it hides the middle and leaves only the pins.
    p.drawLine(QPointF(cx - s * 0.68, t), QPointF(cx + s * 0.68, t));
    p.drawLine(QPointF(u, cy - s * 0.68), QPointF(u, cy + s * 0.68));
  }
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  p.drawRoundedRect(QRectF(cx - s / 2, cy - s / 2, s, s), s / 10, s / 10);
  p.setBrush(body.lighter(150));
  p.drawRoundedRect(QRectF(cx - s / 4, cy - s / 4, s / 2, s / 2), s / 20, s / 20);
}

}  // namespace

QPixmap SplashPicture() {
  QPixmap pm(270, 196);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 196);
  sky.setColorAt(0, QColor(8, 20, 60));
  sky.setColorAt(1, QColor(20, 70, 140));
  p.fillRect(pm.rect(), sky);
  // Traces running out of the die, like a board seen from above.
  p.setPen(QPen(QColor(90, 160, 230, 120), 1.2));
  // The traces start at heights 18 to 106 and drop 14 pixels at a bend that moves 4 pixels right
  // each time, which keeps the slanted parts apart. The die is drawn later and covers those that
  // pass under it.
  for (int i = 0; i < 9; ++i) {
    QPainterPath trace;
    const qreal y = 18 + i * 11;
    trace.moveTo(0, y);
    trace.lineTo(90 + i * 4, y);
    trace.lineTo(110 + i * 4, y + 14);
    trace.lineTo(270, y + 14);
    p.drawPath(trace);
  }
  DrawChip(p, 200, 66, 62, QColor(30, 30, 40), QColor(200, 170, 80));
  return pm;
}

QPixmap ResultsPicture() {
  QPixmap pm(212, 137);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient paper(0, 0, 212, 137);
  paper.setColorAt(0, QColor(250, 248, 238));
  paper.setColorAt(1, QColor(214, 222, 236));
  p.fillRect(pm.rect(), paper);
  // A faint rising bar chart behind the scores.
  p.setPen(Qt::NoPen);
  // Bars grow from 18 to 88 pixels. Subtracting the height from 132 gives them a common foot, and
  // the last one ends at 118 + 75 + 11 = 204, inside the width of 212.
  for (int i = 0; i < 6; ++i) {
    p.setBrush(QColor(120, 140, 190, 40));
    const int h = 18 + i * 14;
    p.drawRect(QRect(118 + i * 15, 132 - h, 11, h));
  }
  return pm;
}

QPixmap IconPicture() {
  QPixmap pm(64, 64);
  // A new pixmap's contents are undefined, so it is cleared first; the pins reach from 4.8 to
  // 59.2, within the 64 pixels.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  DrawChip(p, 32, 32, 40, QColor(20, 50, 120), QColor(210, 180, 90));
  return pm;
}

QPixmap BannerPicture() {
  QPixmap pm(345, 49);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient band(0, 0, 345, 0);
  band.setColorAt(0, QColor(20, 60, 20));
  band.setColorAt(1, QColor(60, 140, 60));
  p.fillRect(pm.rect(), band);
  DrawChip(p, 24, 24, 26, QColor(30, 30, 40), QColor(200, 170, 80));
  p.setPen(Qt::white);
  QFont font(QStringLiteral("Tahoma"));
  // Set in pixels, not points, so the text fits the 49-pixel band whatever the screen's
  // resolution. It starts at 52, clear of the pins, which end near 41.7.
  font.setPixelSize(16);
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRect(52, 0, 290, 49), Qt::AlignVCenter, QStringLiteral("Stable under load"));
  return pm;
}
