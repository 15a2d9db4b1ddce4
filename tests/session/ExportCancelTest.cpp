// A cancelled export, as the window's cancel button or Ctrl+C asks for it mid-way: one line
// says so, and no file and no folder of the export is left; the selection stays.

#include "session/SessionRun.h"

namespace {

const QString cancelledLine =
    QStringLiteral("Выгрузка отменена оператором, файлы и папки этой выгрузки не оставлены");

TEST(ExportCancel, LeavesNoFileAndNoFolder) {
    const std::function<void(session::Session&)> exports[] = {
        [](session::Session& session) { session.exportPackage(QStringLiteral("1234"), {}); },
        [](session::Session& session) {
            session.exportRegional({QStringLiteral("29"), exports::RegionalSum::Amount});
        },
    };
    for (const auto& exportSelection : exports) {
        SessionRun run;
        for (const char* name : {"Спр_ОрганизацииЕгиссоЕЦП.xlsx", "Спр_МерыЕгиссоЕЦП.xlsx", "Шаб_5мер.xlsx"})
            run.copyExample(QString::fromUtf8(name));
        session::Session& session = run.session;
        ASSERT_TRUE(session.loadReferences());
        ASSERT_TRUE(session.importEgisso(QStringLiteral(TARVOLIN_EXAMPLES "/egisso_sample.csv")));
        ASSERT_TRUE(session.enrich());
        ASSERT_TRUE(session.select({}));
        const int selected = session.selection().rowCount();

        // Asked once the export has written a part.
        session.progress().setStepInterval(0);
        QObject::connect(&session.progress(), &base::Progress::stepped, &session, [&session](int position) {
            if (position > 0)
                session.progress().requestCancel();
        });
        exportSelection(session);

        EXPECT_EQ(session.log().lines().last(), cancelledLine);
        EXPECT_FALSE(QFileInfo::exists(run.exportDir()));
        EXPECT_EQ(session.selection().rowCount(), selected);
    }
}

} // namespace
