// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Two results side by side in a small window of their own: a table of the
// rows, the group scores and the total with both marks, the ratio B/A, and
// a horizontal bar per row that shows the ratio at a glance. Close (or Esc)
// closes it. The dialog is never wider than the screen it opens on: a long
// file name in a heading is shortened in the middle, and the heading's
// tooltip gives it whole.

#include <QDialog>

#include "Comparison.h"

class QLabel;
class QTableWidget;

class ComparisonDialog : public QDialog {
  Q_OBJECT

 public:
  ComparisonDialog(const results::Comparison& comparison, QWidget* parent = nullptr);

  QTableWidget* Table() const { return table_; }
  // The headings of A and B.
  QLabel* Heading(int side) const { return headings_[side]; }

 private:
  QTableWidget* table_;
  QLabel* headings_[2]{};
};
