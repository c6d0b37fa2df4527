/*
 * Makes a spreadsheet package of Large x Large random integers in memory and times two ways of
 * reading it. The seeded engine goes to calcContent, whose XML zipOf packs together with Settings;
 * both byte arrays are made once, before any timing. Each repetition then walks the plain XML with
 * bareXmlRead and reads the whole zip with OdfTable::read, so the second figure includes the
 * unpacking and the first does not. The last block read is checked before the medians are
 * returned, and a failed check ends the program through qFatal.
 */
#include "bench/CalcPackage.h"

#include "bench/Measure.h"
#include "rtl/OdfTable.h"
#include "tests/support/ZipArchive.h"

#include <QByteArray>


#include <random>

namespace bench {

namespace {

// content.xml as Calc 7.4 wrote it for a copied 1000 x 1000 block: its
// namespaces, styles, one table of float cells each with its shown text.
QByteArray calcContent(std::mt19937 &engine)
{
    // One column element stands for all the columns through its repeat count. That 1000 is written
    // out in the text while the loops below run to Large, so the two have to change together. The
    // table's name, large, is the one Settings gives as ActiveTable.
    QByteArray content(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
        "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" "
        "xmlns:css3t=\"http://www.w3.org/TR/css3-text/\" xmlns:grddl=\"http://www.w3.org/2003/g/data-view#\" "
        "xmlns:xhtml=\"http://www.w3.org/1999/xhtml\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xforms=\"http://www.w3.org/2002/xforms\" "
        "xmlns:dom=\"http://www.w3.org/2001/xml-events\" xmlns:script=\"urn:oasis:names:tc:opendocument:xmlns:script:1.0\" "
        "xmlns:form=\"urn:oasis:names:tc:opendocument:xmlns:form:1.0\" xmlns:math=\"http://www.w3.org/1998/Math/MathML\" "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" xmlns:ooo=\"http://openoffice.org/2004/office\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
        "xmlns:ooow=\"http://openoffice.org/2004/writer\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "xmlns:drawooo=\"http://openoffice.org/2010/draw\" xmlns:oooc=\"http://openoffice.org/2004/calc\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" xmlns:tableooo=\"http://openoffice.org/2009/table\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
        "xmlns:dr3d=\"urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0\" xmlns:rpt=\"http://openoffice.org/2005/report\" "
        "xmlns:formx=\"urn:openoffice:names:experimental:ooxml-odf-interop:xmlns:form:1.0\" "
        "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
        "xmlns:chart=\"urn:oasis:names:tc:opendocument:xmlns:chart:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
        "xmlns:loext=\"urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0\" "
        "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
        "xmlns:field=\"urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0\" office:version=\"1.3\">"
        "<office:scripts/><office:font-face-decls><style:font-face style:name=\"Liberation Sans\" "
        "svg:font-family=\"&apos;Liberation Sans&apos;\" style:font-family-generic=\"swiss\" "
        "style:font-pitch=\"variable\"/></office:font-face-decls><office:automatic-styles>"
        "<style:style style:name=\"co1\" style:family=\"table-column\"><style:table-column-properties "
        "fo:break-before=\"auto\" style:column-width=\"1.559cm\"/></style:style><style:style style:name=\"ro1\" "
        "style:family=\"table-row\"><style:table-row-properties style:row-height=\"0.452cm\" fo:break-before=\"auto\" "
        "style:use-optimal-row-height=\"true\"/></style:style><style:style style:name=\"ta1\" style:family=\"table\" "
        "style:master-page-name=\"Default\"><style:table-properties table:display=\"true\" "
        "style:writing-mode=\"lr-tb\"/></style:style></office:automatic-styles><office:body><office:spreadsheet>"
        "<table:calculation-settings table:automatic-find-labels=\"false\" table:use-regular-expressions=\"false\" "
        "table:use-wildcards=\"true\"/><table:table table:name=\"large\" table:style-name=\"ta1\">"
        "<table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"1000\" "
        "table:default-cell-style-name=\"Default\"/>");
    // The capture's values: six digits and a sign, 136 bytes a cell.
    std::uniform_int_distribution<int> value(-999999, 999999);
    // The markup of a cell is 123 bytes and its number, at most seven characters, comes twice: 137
    // at the most. The 3 bytes to spare, 3,000,000 over the block, cover the 58 bytes of markup
    // each row adds and the opening text, so the appends never have to move the buffer.
    content.reserve(qsizetype{140} * Large * Large);
    for (int row = 0; row < Large; ++row) {
        content += R"(<table:table-row table:style-name="ro1">)";
        for (int column = 0; column < Large; ++column) {
            // Drawn once and used twice, so that the value attribute and the shown text agree:
            // -4207 gives office:value="-4207" and the paragraph -4207.
            const QByteArray number = QByteArray::number(value(engine));
            content += R"(<table:table-cell office:value-type="float" office:value=")" + number
                       + R"(" calcext:value-type="float"><text:p>)" + number + "</text:p></table:table-cell>";
        }
        content += "</table:table-row>";
    }
    // Closes, innermost first, what the opening text left open: table, spreadsheet, body and
    // document. Without it the XML is not well formed and both reads would meet an error at its
    // end.
    content += "</table:table><table:named-expressions/></office:spreadsheet></office:body></office:document-content>";
    return content;
}

// ActiveTable has to name the table that calcContent writes.
const QByteArray Settings(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-settings "
    "xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\" "
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" office:version=\"1.3\"><office:settings>"
    "<config:config-item-set config:name=\"ooo:view-settings\"><config:config-item-map-indexed config:name=\"Views\">"
    "<config:config-item-map-entry><config:config-item config:name=\"ActiveTable\" config:type=\"string\">large"
    "</config:config-item><config:config-item config:name=\"PositionLeft\" config:type=\"short\">0</config:config-item>"
    "<config:config-item config:name=\"PositionTop\" config:type=\"int\">0</config:config-item>"
    "</config:config-item-map-entry></config:config-item-map-indexed></config:config-item-set></office:settings>"
    "</office:document-settings>");

// The files deflated into a zip, as Calc packs them.
QByteArray zipOf(const QByteArray &content)
{
    // The mimetype entry is listed first, its place in an OpenDocument package.
    QByteArray zip = ZipArchive::of({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                     {"content.xml", content},
                                     {"settings.xml", Settings}});
    // An empty array is taken as failure, so a caller never gets an empty package back.
    if (zip.isEmpty())
        qFatal("cannot make a zip");
    return zip;
}


} // namespace

// Needs at least one repetition: with none, nodes stays 0 and qFatal ends the run before median is
// given an empty vector.
PackageRead timeCalcPackage(int repetitions)
{
    // A fixed seed, so that runs of the same build read the same numbers and their figures can be
    // compared.
    std::mt19937 engine(5);
    const QByteArray content = calcContent(engine);
    const QByteArray package = zipOf(content);
    std::vector<double> bare;
    std::vector<double> read;
    // Summed over the repetitions and checked at the end, so the bare read's result is used. A
    // cell gives five nodes, the start and end of its two elements and the text between, so one
    // read counts some five million.
    long nodes = 0;
    // Kept outside the loop so that the last read's result is still there to check once the timing
    // is over.
    SheetBlock block;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        bare.push_back(millisecondsOf([&] { nodes += bareXmlRead(content); }));
        read.push_back(millisecondsOf([&] {
            SheetProgress progress;
            // The progress object is made anew for each read, within the timed work.
            block = OdfTable::read(package, {Large, Large, u','}, progress);
        }));
    }
    const CellBlock &cells = block.read.block;
    // Indices start at 0, so the far corner is 999, 999. A plain number there, with the full
    // counts of rows and columns, shows that the read got to the end of the table. This looks at
    // the last repetition only.
    if (nodes == 0 || block.refusal != SheetRefusal::None || cells.columns != Large || cells.rows != Large
        || cells.cells.plainNumber(Large - 1, Large - 1) == std::nullopt)
        qFatal("Calc's package was not read");
    // Filled by position: sizes in bytes, then milliseconds, bare before read. The two times have
    // the same type, so swapping them would still compile.
    return {package.size(), content.size(), median(bare), median(read)};
}

} // namespace bench
