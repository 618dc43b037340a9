#include "command_line.h"
#include "ui/backup_window.h"
#include "widgets/message_box.h"
#include "widgets/picture_button.h"
#include "widgets/report_list.h"
#include "yedekle/fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QProgressBar>
#include <QTemporaryDir>

using namespace kalvora;
using namespace kalvora::backup;
using namespace kalvora::test::yedekle;

namespace {

enum Column { ColDate, ColKind, ColSize, ColPeople, ColTransactions, ColState, ColFolder };

PictureButton* button(QWidget& w, const char* name)
{
    return w.findChild<PictureButton*>(QString::fromLatin1(name));
}

int questions()
{
    int n = 0;
    for (const MessageBox::Shown& s : MessageBox::shown())
        n += s.yesNo ? 1 : 0;
    return n;
}

} // namespace

class TestYedekleWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_settingsDir = std::make_unique<QTemporaryDir>();
        m_settings = QDir(m_settingsDir->path()).filePath(QStringLiteral("yedekle.ini"));
    }

    void controlsAndRememberedFolder()
    {
        test::TestData data;
        BackupWindow w(data.folder(), databasePassword(), m_settings);
        for (const char* name :
             {"MyButton1", "MyButton2", "MyButton3", "MyButton4", "MyButton5", "MyButton6"})
            QVERIFY2(button(w, name), name);
        QCOMPARE(button(w, "MyButton1")->text(), QStringLiteral("YEDEK &AL"));
        QCOMPARE(button(w, "MyButton3")->text(), QStringLiteral("&GERİ YÜKLE"));
        QVERIFY(!button(w, "MyButton5")->isEnabled());
        QVERIFY(w.findChild<ReportList*>(QStringLiteral("ListView1")));
        QVERIFY(w.findChild<QProgressBar*>(QStringLiteral("ProgressBar1")));
        auto* text1 = w.findChild<QLineEdit*>(QStringLiteral("Text1"));
        QVERIFY(text1 && text1->isReadOnly());
        QCOMPARE(w.backupFolder(), Backups::defaultTarget(data.folder()));
        QCOMPARE(text1->accessibleName(), QStringLiteral("YEDEK KLASÖRÜ:"));

        QTemporaryDir chosen;
        QString offered;
        w.setFolderChooser([&](QWidget*, const QString& current) {
            offered = current;
            return QString();
        });
        button(w, "MyButton4")->click();
        QCOMPARE(offered, Backups::defaultTarget(data.folder()));
        QCOMPARE(w.backupFolder(), Backups::defaultTarget(data.folder()));
        w.setFolderChooser([&](QWidget*, const QString&) { return chosen.path(); });
        button(w, "MyButton4")->click();
        QCOMPARE(w.backupFolder(), chosen.path());
        QCOMPARE(text1->text(), QDir::toNativeSeparators(chosen.path()));

        BackupWindow again(data.folder(), databasePassword(), m_settings);
        QCOMPARE(again.backupFolder(), chosen.path());
    }

    // The window names the book it works on, as the main program's environment chose it; never a
    // password.
    void showsTheBookItWorksOn_data()
    {
        QTest::addColumn<QByteArray>("server");     // KALVORA_SERVER
        QTest::addColumn<QByteArray>("folderBook"); // KALVORA_FOLDER_BOOK
        QTest::addColumn<QByteArray>("serverFile"); // sunucu.txt
        QTest::addColumn<QString>("shown");         // empty: the data folder
        const QByteArray uri = "postgresql://kasa:gizli@db.example:5433/defter";
        const QString label = QStringLiteral("SUNUCU: db.example:5433 (VERİTABANI: defter)");
        QTest::newRow("server desk") << uri << QByteArray() << QByteArray() << label;
        QTest::newRow("folder desk, sunucu.txt written since")
            << QByteArray() << QByteArray("1") << uri << QString();
        QTest::newRow("sunucu.txt") << QByteArray() << QByteArray() << uri << label;
        QTest::newRow("no server") << QByteArray() << QByteArray() << QByteArray() << QString();
    }
    void showsTheBookItWorksOn()
    {
        QFETCH(QByteArray, server);
        QFETCH(QByteArray, folderBook);
        QFETCH(QByteArray, serverFile);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        if (!serverFile.isEmpty())
            writeFile(QDir(dir.path()).filePath(QStringLiteral("sunucu.txt")), serverFile);
        qputenv("KALVORA_SERVER", server);
        qputenv("KALVORA_FOLDER_BOOK", folderBook);
        const CommandLine cl =
            CommandLine::parse({QStringLiteral("yedekle"), QStringLiteral("--data-dir"), dir.path()});
        qunsetenv("KALVORA_SERVER");
        qunsetenv("KALVORA_FOLDER_BOOK");
        BackupWindow w(cl.dataFolder, cl.key, m_settings);
        w.setOptions(cl.options());
        auto* text3 = w.findChild<QLineEdit*>(QStringLiteral("Text3"));
        QVERIFY(text3 && text3->isReadOnly());
        QCOMPARE(text3->accessibleName(), QStringLiteral("DEFTER:"));
        QCOMPARE(text3->text(), shown.isEmpty() ? QStringLiteral("VERİ KLASÖRÜNDEKİ DOSYALAR: ") +
                                                      QDir::toNativeSeparators(cl.dataFolder)
                                                : shown);
    }

    void takeBackupListsIt()
    {
        test::TestData data;
        fill(data, 3);
        test::MessageBoxCapture boxes;
        BackupWindow w(data.folder(), databasePassword(), m_settings);
        QCOMPARE(w.list()->rowCount(), 0);
        int reports = 0;
        w.setProgressHook([&](const Progress&) {
            ++reports;
            return true;
        });
        button(w, "MyButton1")->click();
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.lastText().startsWith(QStringLiteral("YEDEK ALINDI")), qPrintable(boxes.lastText()));
        QCOMPARE(MessageBox::shown().last().icon, MessageBox::Icon::Information);
        QVERIFY(reports > 0);
        QCOMPARE(w.list()->rowCount(), 1);
        QCOMPARE(w.list()->cell(0, ColPeople), QStringLiteral("3"));
        QCOMPARE(w.list()->cell(0, ColTransactions), QStringLiteral("6"));
        QCOMPARE(w.list()->cell(0, ColKind), QStringLiteral("ELLE"));
        QCOMPARE(w.list()->cell(0, ColState), QStringLiteral("SAĞLAM"));
        QVERIFY(
            w.list()->cell(0, ColDate).contains(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
        QCOMPARE(w.list()->currentRow(), 0);
        QCOMPARE(w.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->value(), 100);
        QVERIFY(button(w, "MyButton1")->isEnabled());
        QVERIFY(!button(w, "MyButton5")->isEnabled());
    }

    void cancelButtonStopsTheBackup()
    {
        test::TestData data;
        fill(data, 3);
        test::MessageBoxCapture boxes;
        BackupWindow w(data.folder(), databasePassword(), m_settings);
        bool enabledWhileBusy = false;
        w.setProgressHook([&](const Progress&) {
            enabledWhileBusy = button(w, "MyButton5")->isEnabled() && !button(w, "MyButton1")->isEnabled();
            button(w, "MyButton5")->click();
            return true;
        });
        button(w, "MyButton1")->click();
        QVERIFY(enabledWhileBusy);
        QVERIFY2(boxes.lastText().contains(QStringLiteral("İPTAL EDİLDİ")), qPrintable(boxes.lastText()));
        QCOMPARE(w.list()->rowCount(), 0);
        QCOMPARE(entries(w.backupFolder()), QStringList());
        QVERIFY(!w.busy());
        QVERIFY(button(w, "MyButton1")->isEnabled());
    }

    void verifyMarksDamagedBackups()
    {
        test::TestData data;
        fill(data, 30);
        test::MessageBoxCapture boxes;
        BackupWindow w(data.folder(), databasePassword(), m_settings);
        button(w, "MyButton1")->click();
        button(w, "MyButton1")->click();
        QCOMPARE(w.list()->rowCount(), 2);
        const QString older = w.list()->hiddenValue(1).toString();
        const QString path = QDir(older).filePath(QStringLiteral("data.mdb"));
        QByteArray bytes = readFile(path);
        bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
        writeFile(path, bytes);

        w.list()->setCurrentRow(1);
        button(w, "MyButton2")->click();
        QCOMPARE(MessageBox::shown().last().icon, MessageBox::Icon::Error);
        QVERIFY2(boxes.lastText().contains(QStringLiteral("BOZUK")), qPrintable(boxes.lastText()));
        QVERIFY(boxes.lastText().contains(QStringLiteral("data.mdb")));
        QCOMPARE(w.list()->cell(1, ColState), QStringLiteral("BOZUK"));

        // With nothing selected every backup is checked.
        w.list()->clearSelection();
        button(w, "MyButton2")->click();
        QVERIFY2(boxes.lastText().startsWith(QStringLiteral("2 YEDEKTEN 1 TANESİ BOZUK")),
                 qPrintable(boxes.lastText()));
        QCOMPARE(w.list()->cell(0, ColState), QStringLiteral("SAĞLAM"));
        QCOMPARE(w.list()->cell(1, ColState), QStringLiteral("BOZUK"));
    }

    void restore_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<int>("questionsAsked");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing selected")
            << QStringLiteral("none") << false << 0
            << QStringLiteral("LÜTFEN GERİ YÜKLENECEK YEDEĞİ LİSTEDEN SEÇİNİZ.");
        QTest::newRow("program running")
            << QStringLiteral("running") << false << 0 << QStringLiteral("KALVORA PROGRAMI ŞU AN AÇIK");
        QTest::newRow("answer no") << QStringLiteral("no") << false << 1
                                   << QStringLiteral("DEVAM ETMEK İSTİYOR MUSUNUZ?");
        QTest::newRow("answer yes") << QStringLiteral("yes") << true << 1
                                    << QStringLiteral("YEDEK GERİ YÜKLENDİ.");
        QTest::newRow("damaged backup")
            << QStringLiteral("damaged") << false << 1 << QStringLiteral("SEÇİLEN YEDEK BOZUK");
    }
    void restore()
    {
        QFETCH(QString, situation);
        QFETCH(bool, restored);
        QFETCH(int, questionsAsked);
        QFETCH(QString, expected);
        test::TestData data;
        fill(data, 3);
        test::MessageBoxCapture boxes;
        BackupWindow w(data.folder(), databasePassword(), m_settings);
        button(w, "MyButton1")->click();
        QCOMPARE(w.list()->rowCount(), 1);
        const auto atBackup = dump(data.folder());
        data.addPerson(QStringLiteral("SONRA"));
        data.store().closeAll();
        const auto current = dump(data.folder());
        const QString chosen = w.list()->hiddenValue(0).toString();

        QLockFile lock(Backups::lockFilePath(data.folder()));
        if (situation == QLatin1String("none"))
            w.list()->clearSelection();
        if (situation == QLatin1String("running"))
            QVERIFY(lock.tryLock(0));
        if (situation == QLatin1String("yes") || situation == QLatin1String("damaged"))
            MessageBox::setNextAnswer(MessageBox::Button::Yes);
        if (situation == QLatin1String("damaged"))
            QVERIFY(QFile::remove(QDir(chosen).filePath(QStringLiteral("gelirmdb.mdb"))));
        MessageBox::clearShown();

        button(w, "MyButton3")->click();
        QCOMPARE(questions(), questionsAsked);
        if (questionsAsked)
            QCOMPARE(MessageBox::shown().first().title, QStringLiteral("DİKKAT!"));
        QVERIFY2(boxes.lastText().contains(expected), qPrintable(boxes.lastText()));
        QCOMPARE(dump(data.folder()), restored ? atBackup : current);
        QCOMPARE(w.list()->rowCount(), restored ? 2 : 1);
        if (restored) {
            QCOMPARE(w.list()->cell(0, ColKind), QStringLiteral("GERİ YÜKLEME ÖNCESİ"));
            QCOMPARE(w.list()->cell(0, ColPeople), QStringLiteral("4"));
            QCOMPARE(dump(w.list()->hiddenValue(0).toString()), current);
        }
    }

private:
    std::unique_ptr<QTemporaryDir> m_settingsDir;
    QString m_settings;
};

QTEST_MAIN(TestYedekleWindow)
#include "tst_yedekle_window.moc"
