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

  // The face the line is designed in; a text that does not fit is drawn in
  // it condensed just enough to fit.
  void SetLineFont(const QFont& font);
  // Where the text is drawn.
  QRect MessageRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitFont();
  QFont line_font_;
};
