/*
 * Times GnumericTable::read against bareXmlRead on the same clipboard XML, which gnumericCopy
 * makes once before the timing starts. The two reads take turns in each repetition, and every
 * block read is checked at once, inside the timed work. After the loop the node count is checked,
 * and the medians go back with the size of the text.
 */
#include "bench/GnumericRead.h"

#include "bench/Measure.h"
#include "rtl/GnumericTable.h"

#include <libxml/parser.h>

#include <QByteArray>


#include <random>

namespace bench {

namespace {

// A copy as gnumeric 1.12.55 put a 1000 x 1000 sheet of numbers in
// [-999999, 999999] on the clipboard (67 MB): one style over it all, and a
// cell element for every number.
QByteArray gnumericCopy(int size)
{
    // The counts take n and the style region's last indices take one less: size 1000 gives
    // Cols="1000" and endCol="999".
    const QByteArray n = QByteArray::number(size);
    const QByteArray last = QByteArray::number(size - 1);
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<gnm:ClipboardRange xmlns:gnm=\"http://www.gnumeric.org/v10.dtd\" "
                     "xmlns=\"http://www.gnumeric.org/v10.dtd\" Cols=\""
                     + n + "\" Rows=\"" + n + "\" BaseCol=\"0\" BaseRow=\"0\" FloatRadix=\"2\" FloatDigits=\"64\">\n"
                     + "  <gnm:Cols DefaultSizePts=\"60.75\"/>\n  <gnm:Rows DefaultSizePts=\"13.5\"/>\n"
                     + "  <gnm:Styles>\n    <gnm:StyleRegion startCol=\"0\" startRow=\"0\" endCol=\"" + last
                     + "\" endRow=\"" + last + "\">\n"
                     + "      <gnm:Style HAlign=\"GNM_HALIGN_GENERAL\" VAlign=\"GNM_VALIGN_BOTTOM\" WrapText=\"0\" "
                       "ShrinkToFit=\"0\" Rotation=\"0\" Shade=\"0\" Indent=\"0\" Locked=\"1\" Hidden=\"0\" "
                       "Fore=\"0:0:0\" Back=\"FFFF:FFFF:FFFF\" PatternColor=\"0:0:0\" Format=\"General\">\n"
                       "        <gnm:Font Unit=\"10\" Bold=\"0\" Italic=\"0\" Underline=\"0\" StrikeThrough=\"0\" "
                       "Script=\"0\">Sans</gnm:Font>\n      </gnm:Style>\n    </gnm:StyleRegion>\n  </gnm:Styles>\n"
                       "  <gnm:Cells>\n";
    std::mt19937 engine(1);
    std::uniform_int_distribution<int> value(-999999, 999999);
    // The cast comes first so that the product is not worked out in int: at size 6000 it is
    // 2,304,000,000, past what a 32-bit int holds. The 64 bytes a cell are an estimate, and longer
    // text simply makes the array grow.
    xml.reserve(static_cast<qsizetype>(size) * size * 64 + xml.size());
    for (int row = 0; row < size; ++row) {
        // The same for the whole row, so it is turned into text once and not for every cell.
        const QByteArray r = QByteArray::number(row);
        for (int column = 0; column < size; ++column)
            xml += "    <gnm:Cell Row=\"" + r + "\" Col=\"" + QByteArray::number(column) + R"(" ValueType="40">)"
                   + QByteArray::number(value(engine)) + "</gnm:Cell>\n";
    }
    return xml + "  </gnm:Cells>\n</gnm:ClipboardRange>\n";
}


} // namespace

GnumericRead timeGnumericRead(int size, int repetitions)
{
    const QByteArray xml = gnumericCopy(size);
    // libxml2 otherwise sets up its global state on first use, which would fall into the first
    // bare read.
    xmlInitParser();
    std::vector<double> bare;
    std::vector<double> read;
    long nodes = 0;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        bare.push_back(millisecondsOf([&] { nodes += bareXmlRead(xml); }));
        // The block lives inside the timed work, so freeing it counts towards the read as well.
        read.push_back(millisecondsOf([&] {
            SheetProgress progress;
            const SheetBlock block = GnumericTable::read(xml, {size, size, u','}, progress);
            // A wrong result would make the figure meaningless.
            if (block.refusal != SheetRefusal::None || block.read.block.columns != size
                || block.read.block.cells.isEmpty(size - 1, size - 1))
                qFatal("gnumeric's copy of %d x %d was not read", size, size);
        }));
    }
    // Also stops a call with no repetitions, before median is given an empty vector.
    if (nodes == 0)
        qFatal("the bare read saw no node");
    // Megabytes of 1,000,000 bytes.
    return {static_cast<double>(xml.size()) / 1e6, median(bare), median(read)};
}

} // namespace bench
