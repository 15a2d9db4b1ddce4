// Loading the references at start, as the fronts run it: the filter lists the window refills.

#include "session/Session.h"
#include "support/TestRun.h"

#include <QSignalSpy>

namespace {

TEST(ReferencesAtStart, RefillTheFilterListsFromTheProgramFolder) {
    struct Case {
        bool samples;
        QStringList organisations;
        QStringList measures;
    };
    const Case cases[] = {
        {true,
         {u"Все"_qs, u"ГБУ АО «Архангельский КЦСО»"_qs, u"ГБУ АО «Северодвинский КЦСО»"_qs,
          u"ГБУ АО «Котласский КЦСО»"_qs},
         {u"Все"_qs, u"ЕДВ ветеранам труда"_qs, u"Компенсация ЖКУ"_qs, u"Пособие на ребёнка"_qs,
          u"Социальный проезд"_qs}},
        // Both missing: two errors, and the lists hold only "Все".
        {false, {u"Все"_qs}, {u"Все"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples ? "sample workbooks" : "no workbooks");
        // A new run for each case keeps the workbooks copied for the first out of the second,
        // which needs them missing.
        TestRun run;
        if (c.samples) {
            run.copyExample(u"Спр_ОрганизацииЕгиссоЕЦП.xlsx"_qs);
            run.copyExample(u"Спр_МерыЕгиссоЕЦП.xlsx"_qs);
        }
        session::Session session(run.home.path(), run.chance);
        // Connected before the load, since a spy records only the signals emitted after it is
        // attached.
        QSignalSpy lists(&session, &session::Session::filterListsChanged);

        // Without the workbooks the load has to report an error: the negated result is then false,
        // equal to samples.
        EXPECT_EQ(!session.loadReferences().reportedError(), c.samples);

        EXPECT_EQ(session.log().errorCount(), c.samples ? 0 : 2);
        // One signal is expected even when the load fails. The assertion ends the test before
        // lists[0] could be read from an empty spy.
        ASSERT_EQ(lists.size(), 1);
        // The signal carries the organisations first and the measures second; the comparison
        // covers the order of entries too, with "Все" at the head.
        EXPECT_EQ(lists[0][0].toStringList(), c.organisations);
        EXPECT_EQ(lists[0][1].toStringList(), c.measures);
    }
}

} // namespace
