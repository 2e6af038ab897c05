// SPDX-License-Identifier: GPL-3.0-or-later
#include "Locale.h"

#include <langinfo.h>
#include <locale.h>

namespace platform {

void UseUserLocaleExceptNumbers() {
  setlocale(LC_ALL, "");
  setlocale(LC_NUMERIC, "C");
}

char DecimalSeparator() {
  // Asked of the environment's locale directly: the program's own numeric
  // locale is "C" on purpose.
  const locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, user);
  const char separator = radix != nullptr && radix[0] != '\0' ? radix[0] : '.';
  freelocale(user);
  return separator;
}

}  // namespace platform
