// Beeps for tests: what a person would have heard since the last clear.
#include <QtGlobal>

#include "platform/qt/beep_record.h"

std::vector<TestBeep> TestBeeps() { return recordedBeeps(); }

void TestClearBeeps() { clearRecordedBeeps(); }

void TestQtWarning(const char* text) { qWarning("%s", text); }
