#pragma once

// Puts the process in a time zone with daylight-saving changes for one test
// (Central European rules, spelt out so that no zone database is needed:
// 2026 springs forward on 29 March at 02:00, falls back on 25 October at
// 03:00), and puts the old zone back after it.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace bramet {

class ZoneForTest {
public:
    explicit ZoneForTest(const char* zone = "CET-1CEST,M3.5.0,M10.5.0/3") {
        if (const char* old = std::getenv("TZ")) _old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneForTest() {
        if (_old) {
            setenv("TZ", _old->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ZoneForTest(const ZoneForTest&) = delete;
    ZoneForTest& operator=(const ZoneForTest&) = delete;

private:
    std::optional<std::string> _old;
};

}  // namespace bramet
