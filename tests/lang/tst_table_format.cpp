// The table file format: what a well-formed table yields, and the errors a malformed one gives.
#include "lang/TranslationTable.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// The header must list the six languages in exactly this order, as the "languages out of order"
// case shows; a language's column number is its place here, Portuguese being 1.
const QByteArray Header = "component\tproperty\tPortuguese\tGerman\tEnglish\tSpanish\tFrench\tItalian\n";

TranslationTable parse(const QByteArray &body)
{
    return TranslationTable::fromUtf8(Header + body, QStringLiteral("t.tsv"));
}

// Gives the error message, or an empty string when the data parses, so a case expecting an error
// fails on the startsWith check.
QString parseError(const QByteArray &data)
{
    try {
        TranslationTable::fromUtf8(data, QStringLiteral("t.tsv"));
    } catch (const TranslationTableError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestTableFormat : public QObject
{
    Q_OBJECT

private slots:
    void rowKindsFollowTheProperty_data();
    void rowKindsFollowTheProperty();
    void cellsAreTakenAsWrittenWithEscapes();
    void listEntriesFormOneRow();
    void commentsAndBlankLinesAreSkipped();
    void malformedTablesAreReported_data();
    void malformedTablesAreReported();
    void filesAndMerging();
};

void TestTableFormat::rowKindsFollowTheProperty_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("storedProperty");

    using K = TranslationRow::Kind;
    QTest::newRow("caption") << "Caption" << int(K::Caption) << "Caption";
    QTest::newRow("hint") << "Hint" << int(K::Hint) << "Hint";
    QTest::newRow("font name") << "Font.Name" << int(K::Font) << "Font.Name";
    QTest::newRow("font size") << "Font.Size" << int(K::Font) << "Font.Size";
    // An indexed property becomes a list row stored under the name without its index.
    QTest::newRow("list entry") << "ButtonTitles[0]" << int(K::List) << "ButtonTitles";
    // An index followed by more of the path is a collection item and keeps the whole path.
    QTest::newRow("collection item") << "Columns[3].Title.Caption" << int(K::Item) << "Columns[3].Title.Caption";
    QTest::newRow("other property") << "CapSelectAll" << int(K::Property) << "CapSelectAll";
}

void TestTableFormat::rowKindsFollowTheProperty()
{
    QFETCH(QString, property);
    QFETCH(int, kind);
    QFETCH(QString, storedProperty);

    const TranslationTable table = parse("X\t" + property.toUtf8() + "\ta\tb\tc\td\te\tf\n");
    QCOMPARE(table.rows().size(), 1);
    const TranslationRow &row = table.rows().first();
    QCOMPARE(int(row.kind), kind);
    QCOMPARE(row.component, QStringLiteral("X"));
    QCOMPARE(row.property, storedProperty);
    QCOMPARE(row.line, 2);
    // find hands back a pointer into the table's own rows, not a copy.
    QVERIFY(table.find(QStringLiteral("X"), storedProperty) == &row);
}

void TestTableFormat::cellsAreTakenAsWrittenWithEscapes()
{
    // Cells in order: "one\t", "\r\n", " a b " with its spaces kept, "x\\y", "\s" and "tail\s",
    // each escape decoded below.
    const TranslationTable table = parse(
        "A\tCaption\tone\\t\t\\r\\n\t a b \tx\\\\y\t\\s\ttail\\s\n");
    const TranslationRow &row = table.rows().first();
    QCOMPARE(row.text(1), QStringLiteral("one\t"));
    QCOMPARE(row.text(2), QStringLiteral("\r\n"));
    QCOMPARE(row.text(3), QStringLiteral(" a b "));
    QCOMPARE(row.text(4), QStringLiteral("x\\y"));
    QCOMPARE(row.text(5), QStringLiteral(" "));
    QCOMPARE(row.text(6), QStringLiteral("tail "));

    const TranslationRow &sparse = parse("A\tCaption\tsó\t\tonly\t\t\t\n").rows().first();
    QCOMPARE(sparse.text(1), QStringLiteral("só"));
    QCOMPARE(sparse.text(3), QStringLiteral("only"));
    for (int language : {2, 4, 5, 6})
        QVERIFY(sparse.isEmpty(language));
    // Columns 0 and 7 lie outside the six languages and read as empty.
    QVERIFY(sparse.isEmpty(0));
    QVERIFY(sparse.isEmpty(7));
}

void TestTableFormat::listEntriesFormOneRow()
{
    // Items[0] and Items[1] join into one Items row, so four lines give three rows: Items, Caption
    // and Names.
    const TranslationTable table = parse(
        "M\tItems[0]\ta0\t\tc0\td0\t\tf0\n"
        "M\tItems[1]\ta1\t\tc1\t\t\tf1\n"
        "M\tCaption\tx\tx\tx\tx\tx\tx\n"
        "M\tNames[0]\tn\tn\tn\tn\tn\tn\n");
    QCOMPARE(table.rows().size(), 3);
    const TranslationRow *items = table.find(QStringLiteral("M"), QStringLiteral("Items"));
    QVERIFY(items);
    QCOMPARE(items->kind, TranslationRow::Kind::List);
    // The joined row keeps the line of its first entry.
    QCOMPARE(items->line, 2);
    QCOMPARE(items->list(1), QStringList({"a0", "a1"}));
    // Column 2 is empty in both entries, so the list counts as one empty cell.
    QVERIFY(items->isEmpty(2)); // every entry empty: the whole cell is
    QCOMPARE(items->list(4), QStringList({"d0", ""})); // some entries filled: kept as written
    QCOMPARE(items->list(6), QStringList({"f0", "f1"}));
    QCOMPARE(table.find(QStringLiteral("M"), QStringLiteral("Names"))->list(3), QStringList({"n"}));
}

void TestTableFormat::commentsAndBlankLinesAreSkipped()
{
    const TranslationTable table = TranslationTable::fromUtf8(
        "# leading comment\n\n" + Header + "# section\n   \nA\tHint\t#\t\t\t\t\t\n", QStringLiteral("t.tsv"));
    QCOMPARE(table.rows().size(), 1);
    QCOMPARE(table.rows().first().text(1), QStringLiteral("#"));
    QCOMPARE(table.rows().first().line, 6);
    // A table with only the header has no rows and is no error.
    QVERIFY(parse("").rows().isEmpty());
}

void TestTableFormat::malformedTablesAreReported_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");

    const QByteArray ok = "A\tCaption\ta\tb\tc\td\te\tf\n";
    // Messages start with the file name and, where there is one, the line number; the cases
    // compare prefixes only.
    QTest::newRow("empty file") << QByteArray() << "t.tsv: no header line \"component<TAB>property<TAB>Portuguese";
    QTest::newRow("no header") << ok << "t.tsv:1: expected the header line \"component<TAB>property<TAB>Portuguese";
    QTest::newRow("languages out of order")
        << QByteArray("component\tproperty\tPortuguese\tEnglish\tGerman\tSpanish\tFrench\tItalian\n")
        << "t.tsv:1: expected the header line";
    QTest::newRow("missing cell") << Header + "A\tCaption\ta\tb\tc\td\te\n"
                                  << "t.tsv:2: expected 8 TAB-separated cells (component, property and six languages), found 7";
    QTest::newRow("extra cell") << Header + ok + "A\tHint\ta\tb\tc\td\te\tf\tg\n" << "t.tsv:3: expected 8 TAB-separated cells";
    // Spaces never separate cells, so the line is one cell.
    QTest::newRow("spaces for tabs") << Header + "A Caption a b c d e f\n" << "t.tsv:2: expected 8 TAB-separated cells";
    QTest::newRow("bad component") << Header + "lbl-Nome\tCaption\ta\tb\tc\td\te\tf\n" << "t.tsv:2: \"lbl-Nome\" is not a component name";
    QTest::newRow("empty property") << Header + "A\t\ta\tb\tc\td\te\tf\n" << "t.tsv:2: \"\" is not a property";
    QTest::newRow("unclosed index") << Header + "A\tItems[0\ta\tb\tc\td\te\tf\n" << "t.tsv:2: \"Items[0\" is not a property";
    QTest::newRow("unknown escape") << Header + "A\tCaption\ta\tb\tc\\q\td\te\tf\n" << "t.tsv:2: unknown escape \\q in the English cell";
    // The backslash right before the newline leaves the last cell with nothing to escape.
    QTest::newRow("lone backslash") << Header + "A\tCaption\ta\tb\tc\td\te\tf\\\n" << "t.tsv:2: the Italian cell ends in a lone backslash";
    QTest::newRow("CRLF line ends") << Header + "A\tCaption\ta\tb\tc\td\te\tf\r\n" << "t.tsv:2: carriage return in the line";
    QTest::newRow("not UTF-8") << Header + "A\tCaption\ta\tb\tc\td\te\t\xe9t\xe9\n" << "t.tsv:2: not valid UTF-8";
    QTest::newRow("duplicate row") << Header + ok + "\n" + ok << "t.tsv:4: duplicate row A.Caption (first at line 2)";
    QTest::newRow("list not from 0") << Header + "A\tItems[1]\ta\tb\tc\td\te\tf\n"
                                     << "t.tsv:2: A.Items[1] out of order: the list A.Items starts at index 0";
    QTest::newRow("list gap") << Header + "A\tItems[0]\ta\tb\tc\td\te\tf\nA\tItems[2]\ta\tb\tc\td\te\tf\n"
                              << "t.tsv:3: A.Items[2] out of order: the next entry of A.Items is index 1";
    QTest::newRow("list split") << Header + "A\tItems[0]\ta\tb\tc\td\te\tf\n" + ok + "A\tItems[1]\ta\tb\tc\td\te\tf\n"
                                << "t.tsv:4: A.Items[1]: the entries of A.Items must stand together (it began at line 2)";
    // A plain property and a list of the same name clash as one row.
    QTest::newRow("list and property") << Header + "A\tItems\ta\tb\tc\td\te\tf\nA\tItems[0]\ta\tb\tc\td\te\tf\n"
                                       << "t.tsv:3: duplicate row A.Items (first at line 2)";
}

void TestTableFormat::malformedTablesAreReported()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, message);

    const QString error = parseError(data);
    QVERIFY2(error.startsWith(message), qPrintable(QStringLiteral("got: ") + error));
}

void TestTableFormat::filesAndMerging()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A file that does not exist gives an error naming its path.
    const QString missing = dir.filePath(QStringLiteral("missing.tsv"));
    try {
        TranslationTable::fromFile(missing);
        QFAIL("a missing file was read");
    } catch (const TranslationTableError &e) {
        QVERIFY2(e.message().startsWith(missing + QStringLiteral(": cannot be read")), qPrintable(e.message()));
    }

    const QString path = dir.filePath(QStringLiteral("window.tsv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Header + "A\tCaption\ta\tb\tc\td\te\tf\n");
    file.close();
    TranslationTable table = TranslationTable::fromFile(path);
    // Each row keeps the file it came from, for the merge message below.
    QCOMPARE(table.rows().first().source, path);

    // A row not yet in the table is added by the merge.
    table.merge(parse("\nB\tStrings[0]\ta\tb\tc\td\te\tf\n"));
    QCOMPARE(table.rows().size(), 2);
    try {
        table.merge(parse("\n\nA\tCaption\ta\tb\tc\td\te\tf\n"));
        QFAIL("a row held twice was merged");
    } catch (const TranslationTableError &e) {
        QCOMPARE(e.message(), QStringLiteral("t.tsv:4: row A.Caption is already in %1:2").arg(path));
    }
}

QTEST_GUILESS_MAIN(TestTableFormat)
#include "tst_table_format.moc"
