/*
 * Tests how language variables choose Chinese for the interface and the locale sent with
 * telemetry. The fixture's use() clears LANG, LC_ALL, LC_MESSAGES and LANGUAGE before setting the
 * listed ones, so each case sees only its own variables. In the cases shown, prefers_chinese is
 * true when a value, or the first entry of LANGUAGE, begins with zh after lower-casing.
 * telemetry_locale takes a usable locale variable, drops its encoding and turns underscores into
 * hyphens, falling back to the language part of LANGUAGE only when the others say C or POSIX.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "telemetry/language.h"
#include "telemetry/locale_rule.h"
#include "telemetry_sandbox.h"

namespace morvane {
namespace {

using Vars = std::map<std::string, std::string>;

class LanguagePreference : public testing::TelemetrySandbox {
 protected:
  void use(const Vars& vars) {
    // Clears all four variables first, so a variable from the previous case cannot leak into the
    // next.
    for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"}) env.unset(name);
    for (const auto& [name, value] : vars) env.set(name, value);
  }
};

TEST_F(LanguagePreference, PrefersChinese) {
  // A value with a non-UTF-8 byte is skipped as unset, so "\xffzh" does not count even though zh
  // follows that byte.
  const std::pair<Vars, bool> cases[] = {
      {{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "en_US"}}, true},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "zh_CN:en"}}, true},  // LANG does not override
      {{{"LC_ALL", "ZH_TW"}}, true},                                // lower-cased first
      {{{"LANG", "z"}, {"LC_MESSAGES", "zh"}}, true},
      {{{"LANG", "\xff"}, {"LC_ALL", "zh_HK"}}, true},  // not UTF-8: read as unset
      {{{"LANG", "\xffzh"}}, false},
      {{{"LANGUAGE", "zh_TW"}}, true},
      {{{"LANGUAGE", "zh"}}, true},
      {{{"LANGUAGE", "ja_JP:zh_CN"}}, false},  // only the first entry is the interface language
      {{{"LANGUAGE", "en_US"}}, false},
      {{{"LANG", ""}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANGUAGE", "de_DE"}}, false},
      {{{"LANG", "C"}, {"LC_ALL", "POSIX"}}, false},
      {{}, false},
  };
  for (const auto& [vars, chinese] : cases) {
    use(vars);
    std::string shown;
    // Lists the case's variables in the failure message, since cases have no names.
    for (const auto& [name, value] : vars) shown += name + "=" + value + " ";
    EXPECT_EQ(prefers_chinese(), chinese) << shown;
  }
}

TEST_F(LanguagePreference, TelemetryLocaleRule) {
  // Empty values, C.UTF-8 and values that are not UTF-8 are skipped in favour of LANG. "@euro"
  // goes with the encoding, but a modifier without an encoding stays. Only upper-case POSIX and C
  // count as unset, and an all-encoding value gives "".
  const std::pair<Vars, std::string> cases[] = {
      {{{"LC_ALL", "C.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "de-DE"},
      {{{"LC_ALL", ""}, {"LANG", "en_US"}}, "en-US"},
      {{{"LC_MESSAGES", "fr_CA.UTF-8@euro"}, {"LANG", "en_US"}}, "fr-CA"},
      {{{"LC_ALL", "pt_BR@latin"}, {"LANG", "en_US"}}, "pt-BR@latin"},
      {{{"LANG", "POSIX"}}, ""},
      {{{"LANG", "C"}}, ""},
      {{{"LANG", "C"}, {"LANGUAGE", "zh_CN"}}, "zh"},
      {{{"LANG", "posix"}}, "posix"},
      {{{"LANG", "zh_Hans_CN.GB18030"}}, "zh-Hans-CN"},
      {{{"LANG", ".UTF-8"}}, ""},
      {{{"LC_ALL", "\xff_XX"}, {"LANG", "it_IT"}}, "it-IT"},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "zh_CN"}}, "en-US"},
      {{}, ""},
  };
  for (const auto& [vars, locale] : cases) {
    use(vars);
    std::string shown;
    for (const auto& [name, value] : vars) shown += name + "=" + value + " ";
    EXPECT_EQ(telemetry_locale(), locale) << shown;
  }
}

}  // namespace
}  // namespace morvane
