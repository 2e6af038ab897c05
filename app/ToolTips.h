// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tooltips of the window: drawn in the desktop's normal tooltip face (not in
// the face of the control they belong to) and wrapped so that none is wider
// than the main window.

#include <QFontMetrics>
#include <QObject>
#include <QString>

// The text broken into lines of at most max_width pixels in the metrics: at
// blanks where possible, inside a word only where the word alone is wider.
// Line breaks already in the text stay.
QString WrapToWidth(const QString& text, const QFontMetrics& metrics, int max_width);

// Installed on the application: shows each control's tooltip itself, wrapped
// to max_width pixels including the tooltip's frame. The tooltip belongs to
// no control, so no control's style sheet (a link's purple underlined face,
// a page's navy) reaches it.
class ToolTipShower : public QObject {
 public:
  ToolTipShower(int max_width, QObject* parent) : QObject(parent), max_width_(max_width) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int max_width_;
};
