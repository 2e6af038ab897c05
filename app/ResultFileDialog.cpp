// SPDX-License-Identifier: GPL-3.0-or-later
#include "ResultFileDialog.h"

#include <QDir>
#include <QFileDialog>

// Asks for one result file path and blocks until the dialog closes; opening uses Qt's ready-made
// call, while saving configures its own dialog, since the static save call takes no default
// suffix.
QString AskForResultFile(QWidget* parent, const QString& caption, const QString& folder, bool save,
                         const QString& suggested_name) {
  const QString filter = QStringLiteral("Results (*.json)");
  if (!save) return QFileDialog::getOpenFileName(parent, caption, folder, filter);
  QFileDialog dialog(parent, caption, folder, filter);
  dialog.setObjectName(QStringLiteral("ResultFileDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("json"));
  // With folder "/r" and name "a.json" this preselects "/r/a.json"; an empty name preselects
  // nothing.
  if (!suggested_name.isEmpty()) dialog.selectFile(QDir(folder).filePath(suggested_name));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}
