#include "ui/help/AboutDialog.h"

#include "ui/common/DialogParts.h"
#include "ui/common/MessageBoxes.h"
#include "core/pix/Version.h"

#include <QFontMetrics>
#include <QPainter>

namespace quill {

namespace {

constexpr int kWidthTwips = 3270;
constexpr int kHeightTwips = 3810;
constexpr int kPictureWidth = 25;
constexpr int kPictureHeight = 164;

QFont titleFont()
{
    QFont font = boldFont();
    font.setPointSizeF(9.75);
    return font;
}

QLabel* centred(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height)
{
    QLabel* label = dialogLabel(parent, name, text, left, top, width, height);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

QLabel* framed(QLabel* label)
{
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    label->setIndent(0); // the text sits right inside the frame, as drawn
    return label;
}

// A box with the old sunken border, two pixels deep.
template <typename T>
T* sunken(T* box)
{
    box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    box->setLineWidth(2);
    return box;
}

void paintBlack(QWidget* widget)
{
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, Qt::black);
    widget->setPalette(colours);
    widget->setAutoFillBackground(true);
}

// The largest bold face in which the words fit along the picture.
QFont pictureFont(const QString& text)
{
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    for (int size = kPictureWidth - 3; size > 6; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(text) <= kPictureHeight - 8)
            break;
    }
    return font;
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    setFont(regularFont());
    makeFixedDialog(this, kWidthTwips, kHeightTwips);
    buildTitle();
    buildCredits();
    load();
}

QStringList AboutDialog::testerNames()
{
    return {QStringLiteral("Rosalind Trackwell"), QStringLiteral("Evander Pitlane"), QStringLiteral("Juno Skidwell"),
            QStringLiteral("Casimir Burnout"),    QStringLiteral("Odette Camber"),   QStringLiteral("Bram Oversteer"),
            QStringLiteral("Lupe Chicane"),       QStringLiteral("Hollis Redline")};
}

QImage AboutDialog::gameOverPicture()
{
    const QString words = QStringLiteral("GAME OVER!");
    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    picture.fill(Qt::black);
    {
        QPainter painter(&picture);
        // Text set along the picture's height, its foot towards the right
        // edge, so that it reads from the bottom up.
        painter.translate(0, kPictureHeight);
        painter.rotate(-90);
        painter.setFont(pictureFont(words));
        painter.setPen(QColor(160, 160, 160));
        painter.drawText(QRect(0, 0, kPictureHeight, kPictureWidth), Qt::AlignCenter, words);
    }
    return picture.convertToFormat(QImage::Format_Indexed8);
}

void AboutDialog::buildTitle()
{
    const QString name = QStringLiteral("Quillmark");
    QLabel* title = framed(centred(this, "Label1", name, 0, 0, kWidthTwips, 510));
    title->setFont(titleFont());
    // The same title a pixel to the right and below, in red, over the black one.
    QLabel* redTitle = centred(this, "Label4", name, 15, 15, kWidthTwips, 255);
    redTitle->setFont(titleFont());
    // Label1's frame moves its text in by a pixel; the same inset here keeps
    // the red title the designed pixel off the black one.
    redTitle->setContentsMargins(1, 1, 0, 0);
    QPalette red = redTitle->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    redTitle->setPalette(red);
    QLabel* authors = centred(this, "Label2", QStringLiteral("Written by the Quillmark developers"), 0, 240, kWidthTwips, 255);
    authors->setFont(boldFont());
    narrowToFit(authors, authors->text(), authors->width() - 4);

    auto* gameOver = sunken(named(new QLabel(this), "Picture1"));
    placeTwips(gameOver, 0, 600, 435, 2535);
    paintBlack(gameOver);
    gameOver->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    gameOver->setPixmap(QPixmap::fromImage(gameOverPicture()));
}

void AboutDialog::buildCredits()
{
    auto* credits = sunken(named(new QFrame(this), "Picture2"));
    placeTwips(credits, 465, 600, 2775, 2535);
    QLabel* testersHeading = centred(credits, "Label3", QStringLiteral("Beta Testers:"), 30, 30, 2715, 255);
    testersHeading->setFont(boldFont());
    m_names = centred(credits, "Names", QString(), 60, 270, 2655, 1815);
    QPushButton* ok = dialogButton(credits, "Command1", QStringLiteral("Ok"), 780, 2115);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    framed(centred(this, "Label5", QStringLiteral("Support: see the ReadMe! window"), 0, 3180, kWidthTwips, 285));
    m_version = framed(centred(this, "Label6", QStringLiteral("Version:"), 0, 3480, kWidthTwips, 285));
}

void AboutDialog::load()
{
    centreOnScreen(this);
    QString names = m_names->text();
    for (const QString& name : testerNames())
        names += name + QLatin1Char('\r');
    // Shown with the line breaks the label understands.
    m_names->setText(displayText(names));
    m_version->setText(QStringLiteral("Version: ") + QLatin1String(kVersionText));
}

} // namespace quill
