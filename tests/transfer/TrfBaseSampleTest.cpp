// A register made by the asset module, transferred, then opened by the asset
// module on the target: its plans come back as the source's program made them.
#include "tests/transfer/TwoFoldersTest.h"

#include "assets/module/VazorDM.h"
#include "platform/core/LogSink.h"
#include "shell/GlobalDM.h"
#include "tests/support/QtPrinters.h"
#include "tools/SampleFolder.h"

#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

using namespace rz;
using namespace rz::test;

namespace {

QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

class TrfBaseSampleTest : public TwoFoldersTest
{
public:
    std::unique_ptr<TGlobalDataModule> openGlobal(const QString &folder)
    {
        auto global = std::make_unique<TGlobalDataModule>();
        global->SetProgramDir(QFileInfo(QStringLiteral(RIZA_TEST_SCRIPTS_DIR)).absolutePath());
        database().configureServer(global->SQLConnection());
        global->SQLConnection().setDatabaseName(folder);
        global->SQLConnection().open();
        global->CheckBaseVersion();
        global->LoadPreferences();
        return global;
    }

    /// The annuities of the module's current asset, each as "field=value, ...".
    static QStringList plans(TVazor_DM &module)
    {
        DataSet &a = module.cldsAnnuite;
        QStringList rows;
        for (int row = 0; row < a.recordCount(); ++row) {
            QStringList fields;
            for (int f = 0; f < a.fieldCount(); ++f)
                fields.append(a.field(f).fieldName() + u'=' + a.valueAt(row, f).toString());
            rows.append(fields.join(QStringLiteral(", ")));
        }
        rows.sort();
        return rows;
    }
};

TEST_F(TrfBaseSampleTest, TheAssetModuleRebuildsTheTransferredPlansAsStored)
{
    fillSampleFolder(*openGlobal(m_sourceName));
    source().close();
    source().setReadOnly(true);
    source().open();
    mapEverything();
    // Each journal to the accounting's of the same code: its closed January
    // in "OD" would refuse the purchases of early 2024.
    DataSet &journals = dm.jvmEquiJournaux;
    for (journals.first(); !journals.eof(); journals.next()) {
        journals.edit();
        journals.fieldByName(qs("CodeJournTarget")).setAsString(journals.fieldByName(qs("CodeJournSource")).asString());
        journals.post();
    }
    LogLines log;
    try {
        dm.RunTransfer(&log);
    } catch (const Exception &e) {
        FAIL() << e.message().toStdString() << "\n" << log.text().toStdString();
    }

    const auto global = openGlobal(m_targetName);
    ASSERT_TRUE(global->KVIntegrated());
    // Every asset with a plan of its own: a composite's is the sum of its
    // components', which the plan build does not make.
    Query assets(global->SQLConnection(),
                 qs("SELECT B.Id_Bien, B.Id_Parent, B.Code FROM IM_Biens B WHERE B.Id_TypeRiza <> 1002 AND EXISTS "
                    "(SELECT 1 FROM IM_Annuités A WHERE A.Id_Bien = B.Id_Bien) ORDER BY B.Id_Bien"));
    assets.exec();
    int checked = 0;
    while (assets.next()) {
        SCOPED_TRACE(assets.text(2).toStdString());
        TVazor_DM module(*global);
        module.OpenDataSets(true);
        ASSERT_TRUE(module.LoadCldsMain(int(assets.integer(0)), int(assets.integer(1))));
        const QStringList stored = plans(module);
        ASSERT_FALSE(stored.isEmpty());
        module.BuildPlans(TDotTypes{dtComptable, dtFiscale}, false, false);
        EXPECT_EQ(plans(module), stored);
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

} // namespace
