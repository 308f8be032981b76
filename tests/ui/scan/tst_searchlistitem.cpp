// The result tile's form.

#include <QGridLayout>
#include <QLabel>
#include <QMetaMethod>

#include "searchlistitem.h"
#include "zeb_uitest.h"

// Builds one result tile and checks its size, logo label, grid and meta-object against fixed
// values.
class TestSearchListItem : public QObject {
    Q_OBJECT

private slots:
    void form();
};

void TestSearchListItem::form() {
    SearchListItem tile;
    QCOMPARE(tile.objectName(), QStringLiteral("SearchListItem"));
    QCOMPARE(tile.size(), QSize(276, 69));
    QCOMPARE(tile.windowTitle(), QStringLiteral("SearchListItem"));
    QVERIFY(tile.logoLabel);
    QCOMPARE(tile.logoLabel->alignment(), Qt::AlignCenter);
    QCOMPARE(tile.logoLabel->sizePolicy(), QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding));
    QCOMPARE(tile.logoLabel->text(), QString());
    auto *grid = qobject_cast<QGridLayout *>(tile.layout());
    QVERIFY(grid);
    QCOMPARE(grid->spacing(), 6);
    QCOMPARE(grid->contentsMargins(), QMargins());
    // No signals, slots or properties of its own.
    const QMetaObject *meta = tile.metaObject();
    // methodCount() includes inherited methods and methodOffset() counts just those, so equality
    // means none were added; one new slot would make the count one higher.
    QCOMPARE(meta->methodCount(), meta->methodOffset());
    QCOMPARE(meta->propertyCount(), meta->propertyOffset());
}

ZEB_QTEST_MAIN(TestSearchListItem)
#include "tst_searchlistitem.moc"
