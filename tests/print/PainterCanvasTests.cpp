// The canvas on a QPainter: fonts get the asked cell height and average width (weighted by
// letter frequency) on the measuring device, printed text is as wide as the font file's
// advances make it, text is measured on the measuring device whatever device is painted, and
// a page of the listing lands on a PDF page at true size.
#include "print/PainterCanvas.h"
#include "tests/print/FontReference.h"
#include "tests/print/PdfTools.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

// A PDF writer on letter paper without margins, at 1200 dots an inch.
class PdfDevice {
public:
    explicit PdfDevice(const std::string& path) : writer(QString::fromStdString(path)) {
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    }
    QPdfWriter writer;
};

const CanvasFont kListingFonts[] = {
    {"Arial", 10, 0, 400}, {"Arial", 16, 6, 400},          {"Arial", 7, 3, 100},
    {"Arial", 14, 0, 700}, {"Times New Roman", 8, 6, 400}, {"Bookman Old Style", 9, 5, 100},
};

// A thousand characters: each lower-case letter and the blank as often as English text has
// them in a thousand. A font's average character width is a thousandth of this text's width.
QString LetterFrequencySample() {
    const std::pair<char16_t, int> counts[] = {
        {u'a', 64}, {u'b', 14}, {u'c', 27}, {u'd', 35}, {u'e', 100}, {u'f', 20},  {u'g', 14},
        {u'h', 42}, {u'i', 63}, {u'j', 3},  {u'k', 6},  {u'l', 35},  {u'm', 20},  {u'n', 56},
        {u'o', 56}, {u'p', 17}, {u'q', 4},  {u'r', 49}, {u's', 56},  {u't', 71},  {u'u', 31},
        {u'v', 10}, {u'w', 18}, {u'x', 3},  {u'y', 18}, {u'z', 2},   {u' ', 166},
    };
    QString sample;
    for (const auto& [letter, count] : counts)
        sample += QString(count, QChar(letter));
    return sample;
}

QImage DeviceAt(int dotsPerInch) {
    QImage device(10, 10, QImage::Format_RGB32);
    const int dotsPerMeter = qRound(dotsPerInch / 0.0254);
    device.setDotsPerMeterX(dotsPerMeter);
    device.setDotsPerMeterY(dotsPerMeter);
    return device;
}

TEST(PainterFontTest, CellHeightAndAverageWidthAreThoseAsked) {
    const QImage device = DeviceAt(1200);
    const qreal pixelsPerUnit = 12.0;
    for (const CanvasFont& wanted : kListingFonts) {
        const auto [font, horizontalScale] = CPainterCanvas::MakeFont(wanted, device);
        const QFontMetricsF metrics(font, &device);
        EXPECT_NEAR(metrics.ascent() + metrics.descent(), wanted.height * pixelsPerUnit,
                    0.02 * wanted.height * pixelsPerUnit)
            << wanted.face << " " << wanted.height;
        if (wanted.averageWidth > 0) {
            EXPECT_NEAR(metrics.horizontalAdvance(LetterFrequencySample()) * horizontalScale / 1000,
                        wanted.averageWidth * pixelsPerUnit,
                        0.001 * wanted.averageWidth * pixelsPerUnit)
                << wanted.face << " " << wanted.height;
        }
        EXPECT_EQ(font.weight(), wanted.weight);
    }
}

// A printer at screen resolution (96 dots an inch) has cells of a few pixels, and Qt draws a
// font at a whole number of them; its texts must still have the physical width of those on a
// fine device, whether their width is given or the face's own.
TEST(PainterFontTest, CoarseDevicesGetTheSamePhysicalFont) {
    const QImage fine = DeviceAt(1200);
    const QString text = "Subfolders: 12 (kilobyte)";
    const auto inches = [&text](const CPainterCanvas::DeviceFont& font, const QImage& device) {
        return QFontMetricsF(font.font, &device).horizontalAdvance(text) * font.horizontalScale /
               device.logicalDpiX();
    };
    for (int dotsPerInch : {96, 300}) {
        const QImage coarse = DeviceAt(dotsPerInch);
        for (const CanvasFont& wanted : kListingFonts) {
            const auto expected = CPainterCanvas::MakeFont(wanted, fine);
            const auto actual = CPainterCanvas::MakeFont(wanted, coarse);
            EXPECT_NEAR(actual.font.pointSizeF(), expected.font.pointSizeF(), 0.001)
                << dotsPerInch << " " << wanted.face << " " << wanted.height;
            EXPECT_NEAR(inches(actual, coarse), inches(expected, fine),
                        0.001 * inches(expected, fine))
                << dotsPerInch << " " << wanted.face << " " << wanted.height;
        }
    }
}

// A text of a font given an average width w is w x (its advances) / (the face's weighted
// lower-case average) wide on the PDF page, by the advances in the font file itself. The width
// the canvas measures on the printer, for the print and for a preview on a screen alike, is
// the printed one.
TEST(PainterFontTest, PrintedTextHasTheWidthOfItsAverageCharacters) {
    if (!PdfToolsAvailable())
        GTEST_SKIP() << "poppler-utils not installed";
    if (!FontToolsAvailable())
        GTEST_SKIP() << "python3-fonttools or fontconfig not installed";
    const std::vector<std::string> texts = {"Subfolders:", "ATTRIBUTES:", "12/08/26", "wide"};
    const CanvasFont fonts[] = {
        {"Arial", 7, 3, 100},
        {"Arial", 16, 6, 400},
        {"Arial", 10, 5, 700},
        {"Times New Roman", 8, 6, 400},
        {"Bookman Old Style", 9, 5, 100},
    };
    TempDir dir;
    const std::string path = (dir.path() / "w.pdf").string();
    std::vector<int> measured; // on the printer, one for each text drawn
    {
        PdfDevice pdf(path);
        QPainter painter(&pdf.writer);
        CPainterCanvas print(painter, pdf.writer);
        QImage screen = DeviceAt(96);
        QPainter onScreen(&screen);
        CPainterCanvas preview(onScreen, pdf.writer);
        int y = 50;
        for (const CanvasFont& font : fonts) {
            ASSERT_TRUE(print.SelectFont(font));
            ASSERT_TRUE(preview.SelectFont(font));
            for (const std::string& text : texts) {
                print.DrawText(50, y, text);
                preview.DrawText(50, y, text);
                measured.push_back(print.TextWidth(text));
                EXPECT_EQ(preview.TextWidth(text), measured.back()) << text;
                y += 40;
            }
        }
    }
    const auto words = PdfWords(path);
    ASSERT_EQ(words.size(), std::size(fonts) * texts.size());
    const std::string embedded = EmbeddedFonts(path);
    auto word = words.begin();
    auto width = measured.begin();
    for (const CanvasFont& font : fonts) {
        const FontFileWidths reference = ReadFontFileWidths(font.face, font.weight, texts);
        ASSERT_EQ(reference.widths.size(), texts.size()) << font.face;
        // The reference reads the font file that was printed.
        EXPECT_NE(embedded.find(reference.postScriptName + " "), std::string::npos)
            << reference.postScriptName << " not in\n"
            << embedded;
        for (std::size_t i = 0; i < texts.size(); ++i, ++word, ++width) {
            ASSERT_EQ(word->text, texts[i]);
            const double printed = (word->xMax - word->xMin) / 0.72; // in hundredths of an inch
            const double expected = font.averageWidth * reference.widths[i];
            EXPECT_NEAR(printed, expected, 0.001 * expected)
                << font.face << " " << font.height << " " << texts[i];
            EXPECT_NEAR(*width, printed, 0.5 + 0.001 * expected) << font.face << " " << texts[i];
        }
    }
}

TEST(PainterMeasureTest, TextIsMeasuredOnTheMeasuringDevice) {
    TempDir dir;
    PdfDevice pdf((dir.path() / "m.pdf").string());
    QImage screen(200, 200, QImage::Format_RGB32);
    screen.setDotsPerMeterX(3780); // 96 dots an inch
    screen.setDotsPerMeterY(3780);
    QPainter onScreen(&screen);
    CPainterCanvas preview(onScreen, pdf.writer);
    QImage sheet(200, 200, QImage::Format_RGB32);
    sheet.setDotsPerMeterX(23622); // 600 dots an inch
    sheet.setDotsPerMeterY(23622);
    QPainter onSheet(&sheet);
    CPainterCanvas print(onSheet, pdf.writer);

    const CanvasFont font{"Arial", 10, 0, 400};
    ASSERT_TRUE(preview.SelectFont(font));
    ASSERT_TRUE(print.SelectFont(font));
    const std::string text = "A rather long file name.txt";
    EXPECT_EQ(preview.TextWidth(text), print.TextWidth(text));
    // In hundredths of an inch: the width on the 1200-dot writer divided by 12.
    const QFontMetricsF metrics(CPainterCanvas::MakeFont(font, pdf.writer).font, &pdf.writer);
    EXPECT_EQ(print.TextWidth(text),
              qRound(metrics.horizontalAdvance(QString::fromStdString(text)) / 12.0));
    EXPECT_GT(print.TextWidth(text), 100);
}

TEST(PainterMeasureTest, RefusedFontLeavesTheSelectionAlone) {
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    CPainterCanvas canvas(painter, image);
    ASSERT_TRUE(canvas.SelectFont({"Arial", 20, 0, 400}));
    const int width = canvas.TextWidth("MMMM");
    EXPECT_FALSE(canvas.SelectFont({"Arial", 0, 0, 400}));
    EXPECT_EQ(canvas.TextWidth("MMMM"), width);
    canvas.SaveObjects();
    canvas.SelectDeviceDefaultFont();
    canvas.RestoreObjects();
    EXPECT_EQ(canvas.TextWidth("MMMM"), width);
}

TEST(PainterDrawingTest, HundredthsOfAnInchLandOnDevicePixels) {
    QImage image(400, 400, QImage::Format_RGB32);
    image.setDotsPerMeterX(3937); // 100 dots an inch: one pixel a unit
    image.setDotsPerMeterY(3937);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        CPainterCanvas canvas(painter, image);
        ASSERT_TRUE(canvas.SelectPen({1, kBlack}));
        canvas.DrawLine(10, 50, 300, 50);
        ASSERT_TRUE(canvas.SelectSolidBrush({140, 140, 140}));
        canvas.DrawRoundRect(100, 100, 200, 300, 40, 40);
    }
    EXPECT_EQ(image.pixelColor(150, 50).lightness(), 0);
    EXPECT_EQ(image.pixelColor(150, 40), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(150, 200), QColor(140, 140, 140));
    EXPECT_EQ(image.pixelColor(101, 101), QColor(Qt::white)); // the rounded corner
    EXPECT_EQ(image.pixelColor(250, 200), QColor(Qt::white));
}

TEST(PainterDrawingTest, TextIsPlacedByTheTopOfItsCell) {
    TempDir dir;
    const std::string path = (dir.path() / "t.pdf").string();
    {
        PdfDevice pdf(path);
        QPainter painter(&pdf.writer);
        CPainterCanvas canvas(painter, pdf.writer);
        ASSERT_TRUE(canvas.SelectFont({"Arial", 50, 0, 400}));
        canvas.DrawText(100, 200, "Hello");
    }
    if (!PdfToolsAvailable())
        GTEST_SKIP() << "poppler-utils not installed";
    const auto words = PdfWords(path);
    ASSERT_EQ(words.size(), 1u);
    // 1 inch from the left, 2 inches from the top, a cell of half an inch: in points.
    EXPECT_NEAR(words[0].xMin, 72.0, 1.0);
    EXPECT_NEAR(words[0].yMin, 144.0, 2.0);
    EXPECT_NEAR(words[0].yMax - words[0].yMin, 36.0, 2.0);
}

} // namespace
