// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop's file dialog for result files: to save one, it opens in the
// results folder with a name already filled in and adds ".json" to a name
// typed without an extension (before it asks about replacing a file); to
// read one, it lists the result files. "" when the user cancels.

#include <QString>

class QWidget;

QString AskForResultFile(QWidget* parent, const QString& caption, const QString& folder, bool save,
                         const QString& suggested_name);
