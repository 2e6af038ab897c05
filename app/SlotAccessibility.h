// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What screen readers and GUI test tools read from the window's value slots:
// a slot is named after its caption ("Core Cache L1") and offers its text
// ("48 Kbyte") as its value, instead of standing as a nameless number.

class QWidget;

// Makes Qt describe the value slots so; called before the form is built.
void InstallValueSlotAccessibility();

// Ties every value slot of the main window to its caption label(s) by the
// Qt "buddy" relation of a label and the control it labels. The name follows
// the caption when the caption changes ("MT Score:" becomes "MT Score 2T:").
void DescribeValueSlots(QWidget& form1);
