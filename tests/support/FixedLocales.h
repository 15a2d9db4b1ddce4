#pragma once

// Tables of value rules run under the C locale and under a Russian one and must give the same
// results: the rules never read the process locale.

#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include <clocale>

class UnderEachLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!std::setlocale(LC_ALL, GetParam()))
            GTEST_SKIP() << "locale " << GetParam() << " is not installed";
        QLocale::setDefault(QString::fromLatin1(GetParam()).startsWith(u"ru") ? QLocale(QLocale::Russian)
                                                                              : QLocale::c());
    }
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
    }
};
