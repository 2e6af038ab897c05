// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's status line: one text over the whole width of the bar.
// The final score line must be read off in full (the user copies its
// checksum), so a text wider than the bar is drawn narrower, in the same
// face, height and weight, instead of losing its end.

#include <QFont>
#include <QStatusBar>

class StatusLine : public QStatusBar {
  Q_OBJECT

 public:
  explicit StatusLine(QWidget* parent = nullptr);

  // Where the text is drawn: the whole bar.
  QRect MessageRect() const;
  // The face the current text is drawn in: the line's font, condensed just
  // enough for a text that would not fit otherwise.
  QFont TextFont() const { return text_font_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void FitText();
  QFont text_font_;
};
