// Qt 5.15's JSON parser leaks the first value of a key that stands twice in one object when that
// value is an object or an array: QJsonDocument::fromJson on '{"a":[1],"a":2}' alone leaks, with
// no code of ours involved. For this target only, the program's own fromJson stands in for Qt's
// (the application's calls bind to it) and calls Qt's with LeakSanitizer told to ignore what the
// parser allocates on this thread, which is the set a suppression naming fromJson would hide.
// A suppression needs the whole allocation stack, and Debian's Qt has no frame pointers: every
// allocation of the run then had to be unwound with DWARF, which took most of it. Everything
// allocated outside the parser is still checked for leaks, and ASan still checks every access.

#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

#include <QByteArray>
#include <QJsonDocument>

#include <cstdio>
#include <cstdlib>

namespace {

using FromJson = QJsonDocument (*)(const QByteArray &, QJsonParseError *);

FromJson qtFromJson() {
    void *found = dlvsym(RTLD_NEXT, "_ZN13QJsonDocument8fromJsonERK10QByteArrayP15QJsonParseError", "Qt_5");
    if (!found) {
        std::fprintf(stderr, "no QJsonDocument::fromJson in Qt\n");
        std::abort();
    }
    return reinterpret_cast<FromJson>(found);
}

}  // namespace

QJsonDocument QJsonDocument::fromJson(const QByteArray &json, QJsonParseError *error) {
    static const FromJson parse = qtFromJson();
    __lsan::ScopedDisabler parserOnly;
    return parse(json, error);
}
