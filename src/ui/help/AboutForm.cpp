#include "ui/help/AboutForm.h"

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

AboutForm::AboutForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    setFont(regularFont());
    makeFixedDialog(this, kWidthTwips, kHeightTwips);
    buildTitle();
    buildCredits();
    load();
}

QStringList AboutForm::testerNames()
{
    return {QStringLiteral("Rosalind Trackwell"), QStringLiteral("Evander Pitlane"), QStringLiteral("Juno Skidwell"),
            QStringLiteral("Casimir Burnout"),    QStringLiteral("Odette Camber"),   QStringLiteral("Bram Oversteer"),
            QStringLiteral("Lupe Chicane"),       QStringLiteral("Hollis Redline")};
}

QImage AboutForm::gameOverPicture()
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

void AboutForm::buildTitle()
{
    const QString title = QStringLiteral("Quillmark");
    QLabel* label1 = framed(centred(this, "Label1", title, 0, 0, kWidthTwips, 510));
    label1->setFont(titleFont());
    // The same title a pixel to the right and below, in red, over the black one.
    QLabel* label4 = centred(this, "Label4", title, 15, 15, kWidthTwips, 255);
    label4->setFont(titleFont());
    // Label1's frame moves its text in by a pixel; the same inset here keeps
    // the red title the designed pixel off the black one.
    label4->setContentsMargins(1, 1, 0, 0);
    QPalette red = label4->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    label4->setPalette(red);
    QLabel* label2 = centred(this, "Label2", QStringLiteral("Written by the Quillmark developers"), 0, 240, kWidthTwips, 255);
    label2->setFont(boldFont());
    narrowToFit(label2, label2->text(), label2->width() - 4);

    auto* picture1 = sunken(named(new QLabel(this), "Picture1"));
    placeTwips(picture1, 0, 600, 435, 2535);
    paintBlack(picture1);
    picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture1->setPixmap(QPixmap::fromImage(gameOverPicture()));
}

void AboutForm::buildCredits()
{
    auto* picture2 = sunken(named(new QFrame(this), "Picture2"));
    placeTwips(picture2, 465, 600, 2775, 2535);
    QLabel* label3 = centred(picture2, "Label3", QStringLiteral("Beta Testers:"), 30, 30, 2715, 255);
    label3->setFont(boldFont());
    m_names = centred(picture2, "Names", QString(), 60, 270, 2655, 1815);
    QPushButton* ok = dialogButton(picture2, "Command1", QStringLiteral("Ok"), 780, 2115);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    framed(centred(this, "Label5", QStringLiteral("Support: see the ReadMe! window"), 0, 3180, kWidthTwips, 285));
    m_version = framed(centred(this, "Label6", QStringLiteral("Version:"), 0, 3480, kWidthTwips, 285));
}

void AboutForm::load()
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
