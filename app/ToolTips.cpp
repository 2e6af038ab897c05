// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolTips.h"

#include <QHelpEvent>
#include <QStringList>
#include <QToolTip>
#include <QWidget>

namespace {

// Room the tooltip's own frame, margin and indent take beside the text.
constexpr int kTipFrame = 12;

void WrapParagraph(const QString& paragraph, const QFontMetrics& fm, int max_width,
                   QStringList& lines) {
  QString line;
  for (const QString& word : paragraph.split(QLatin1Char(' '))) {
    const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    if (fm.horizontalAdvance(candidate) <= max_width) {
      line = candidate;
      continue;
    }
    if (!line.isEmpty()) lines << line;
    line = word;
    // A word wider than a whole line: cut it where it must be cut.
    while (fm.horizontalAdvance(line) > max_width && line.size() > 1) {
      qsizetype fit = 1;
      while (fit < line.size() && fm.horizontalAdvance(line.left(fit + 1)) <= max_width) ++fit;
      lines << line.left(fit);
      line = line.mid(fit);
    }
  }
  lines << line;
}

}  // namespace

QString WrapToWidth(const QString& text, const QFontMetrics& metrics, int max_width) {
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n')))
    WrapParagraph(paragraph, metrics, max_width, lines);
  return lines.join(QLatin1Char('\n'));
}

bool ToolTipShower::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->toolTip().isEmpty()) return false;  // Qt passes it on to the parent
  const auto* help = static_cast<QHelpEvent*>(event);
  const QString text =
      WrapToWidth(widget->toolTip(), QFontMetrics(QToolTip::font()), max_width_ - kTipFrame);
  QToolTip::showText(help->globalPos(), text, nullptr, QRect(), widget->toolTipDuration());
  return true;
}
