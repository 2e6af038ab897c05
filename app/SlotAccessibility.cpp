#include "SlotAccessibility.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Each value slot and the label(s) that caption it, by objectName. Two
// labels make one caption where the window draws a large "e" after "Digit".
struct SlotCaption {
  const char* slot;
  std::vector<const char*> captions;
};

const std::vector<SlotCaption>& SlotCaptions() {
  static const std::vector<SlotCaption> table = {
      // CPU Info
      {"Panel4", {"Label1"}}, {"Panel5", {"Label2"}}, {"Panel6", {"Label3"}},
      {"Panel7", {"Label4"}}, {"Panel11", {"Label7"}}, {"Panel8", {"Label5"}},
      {"Panel9", {"Label8"}}, {"Panel10", {"Label6"}}, {"Panel12", {"Label9"}},
      {"Panel13", {"Label10"}}, {"Panel14", {"Label11"}}, {"Panel15", {"Label12"}},
      // Ram Info
      {"Panel17", {"Label17"}}, {"Panel18", {"Label18"}}, {"Panel19", {"Label19"}},
      {"Panel20", {"Label20"}}, {"Panel21", {"Label21"}}, {"Panel22", {"Label22"}},
      {"Panel23", {"Label23"}},
      // CPU Benchmark: ALU, FPU and multi-thread rows, then the results
      {"Panel25", {"Label26"}}, {"Panel26", {"Label27"}}, {"Panel27", {"Label28"}},
      {"Panel28", {"Label29"}}, {"Panel29", {"Label30"}}, {"Panel30", {"Label31"}},
      {"Panel31", {"Label32"}}, {"Panel32", {"Label33"}},
      {"Panel33", {"Label34"}}, {"Panel34", {"Label35"}}, {"Panel35", {"Label36"}},
      {"Panel36", {"Label38"}}, {"Panel37", {"Label39"}}, {"Panel38", {"Label37"}},
      {"Panel39", {"Label40"}}, {"Panel40", {"Label41", "Label42"}},
      {"Panel42", {"Label43"}}, {"Panel43", {"Label44"}}, {"Panel44", {"Label45"}},
      {"Panel45", {"Label46"}}, {"Panel46", {"Label47"}}, {"Panel47", {"Label48", "Label73"}},
      {"Panel48", {"Label49"}}, {"Panel49", {"Label50"}},
      {"Label56", {"Label52"}}, {"Label57", {"Label53"}}, {"Label58", {"Label54"}},
      {"Label59", {"Label55"}},
      // Diagnostic
      {"Panel52", {"Label60"}}, {"Panel55", {"Label67"}}, {"Panel53", {"Label61"}},
      {"Panel56", {"Label68"}}, {"Panel54", {"Label62"}}, {"Panel57", {"Label69"}},
      {"Panel58", {"Label70"}}, {"Panel59", {"Label71"}},
  };
  return table;
}

// The caption labels whose buddy is the slot, left to right.
std::vector<const QLabel*> CaptionsOf(const QWidget* slot) {
  std::vector<const QLabel*> captions;
  if (slot->parentWidget() == nullptr) return captions;
  for (const QLabel* label : slot->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (label->buddy() == slot) captions.push_back(label);
  std::sort(captions.begin(), captions.end(),
            [](const QLabel* a, const QLabel* b) { return a->x() < b->x(); });
  return captions;
}

// A value slot: static text named by its caption, its text as value and as
// readable text.
class ValueSlotAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ValueSlotAccessible(QLabel* slot) : QAccessibleWidget(slot, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      QStringList words;
      for (const QLabel* caption : CaptionsOf(widget())) words << caption->text().simplified();
      QString name = words.join(QLatin1Char(' '));
      if (name.endsWith(QLatin1Char(':'))) name.chop(1);
      return name;
    }
    if (t == QAccessible::Value) return Value();
    return QAccessibleWidget::text(t);
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  // Read-only text: no selection, no cursor.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override { return Value().mid(start, end - start); }
  int characterCount() const override { return int(Value().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }

 private:
  QString Value() const { return static_cast<const QLabel*>(widget())->text(); }
};

bool IsValueSlot(const QObject& object) {
  const QByteArray name = object.objectName().toLatin1();
  return std::any_of(SlotCaptions().begin(), SlotCaptions().end(),
                     [&](const SlotCaption& entry) { return name == entry.slot; });
}

// Qt keeps the first description it makes of a control, possibly while the
// form is still being built: slots are known by name, not by their captions.
QAccessibleInterface* ValueSlotFactory(const QString&, QObject* object) {
  auto* label = qobject_cast<QLabel*>(object);
  if (label == nullptr || !IsValueSlot(*label)) return nullptr;
  return new ValueSlotAccessible(label);
}

}  // namespace

void InstallValueSlotAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(ValueSlotFactory);
    return true;
  }();
  (void)installed;
}

void DescribeValueSlots(QWidget& form1) {
  for (const SlotCaption& entry : SlotCaptions()) {
    auto* slot = form1.findChild<QLabel*>(QString::fromLatin1(entry.slot));
    for (const char* name : entry.captions) {
      auto* caption = form1.findChild<QLabel*>(QString::fromLatin1(name));
      if (slot == nullptr || caption == nullptr) {
        std::fprintf(stderr, "window has no slot %s or caption %s\n", entry.slot, name);
        std::abort();
      }
      caption->setBuddy(slot);
    }
  }
}
