// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Two results side by side in a small window of their own: a table of the
// rows with both marks, the ratio B/A, and a horizontal bar per row that
// shows the ratio at a glance. Esc closes it.

#include <QDialog>

#include "Comparison.h"

class QTableWidget;

class ComparisonDialog : public QDialog {
  Q_OBJECT

 public:
  ComparisonDialog(const results::Comparison& comparison, QWidget* parent = nullptr);

  QTableWidget* Table() const { return table_; }

 private:
  QTableWidget* table_;
};
