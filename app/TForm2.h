// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The splash window: borderless, centred, shown alone while the start-up
// measurements run.

#include <QWidget>
#include <memory>

namespace Ui {
class TForm2;
}

class TForm2 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);
  ~TForm2() override;

 private:
  void FormCreate();
  std::unique_ptr<Ui::TForm2> ui_;
};
