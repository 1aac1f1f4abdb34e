#pragma once

// A file view or group list over a model without pictures, shown at a fixed size with no frame and no
// visible scroll bar, so the viewport is the whole widget; and a paint device that records the texts a
// widget draws, so painting is read back by text and not by font-dependent pixels.
#include "ImageLoadTask.h"
#include "ResultsFixtures.h"
#include "TImageListView.h"
#include "TImageModel.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>

namespace viewfixtures
{
// Nothing ever arrives, and nothing reads the disk.
class NoPictures final : public IThumbnailReader
{
public:
    QImage readScaled(const QSize &, const QString &) const override { return QImage(); }
    QImage readFull(const QSize &, const QString &) const override { return QImage(); }
    QImage fileIcon(const QString &) const override { return QImage(); }
};

inline QList<ImageItem> files(const QString &key, int count, int type = 1)
{
    QList<ImageItem> rows;
    for (int i = 0; i < count; ++i)
        rows << resultsfixtures::fileRow(QString("/g/%1/%2.jpg").arg(key).arg(i), key, type);
    return rows;
}

struct View {
    TImageModel model;
    TImageListView view;

    View(TImageModel::DataModel dataMode, TImageListView::ViewMode viewMode, const QSize &size)
        : model(dataMode, dataMode == TImageModel::ListView ? 50 : 300)
    {
        model.setThumbnailReader(std::make_shared<NoPictures>());
        view.setFrameShape(QFrame::NoFrame);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(size);
        view.setModel(&model);
        view.setViewMode(viewMode);
    }
    // File rows and their sections, as the window hands them in.
    void setFiles(const QList<ImageItem> &rows, const QStringList &titles = QStringList())
    {
        model.setImages(rows);
        view.setSections(resultsfixtures::sectionsOf(rows, titles));
        view.doItemsLayout();
    }
    bool show()
    {
        view.show();
        const bool exposed = QTest::qWaitForWindowExposed(&view);
        view.doItemsLayout();
        return exposed;
    }
    QModelIndex at(int row) const { return model.index(row, 0); }
    QPoint centreOf(int row) const { return view.visualRect(at(row)).center(); }
    bool checked(int row) const { return at(row).data(TImageModel::CheckedRole).toBool(); }
};

// Records every text drawn on it, with the pen it was drawn with.
class TextRecorder : public QPaintDevice
{
public:
    struct Text {
        QString text;
        QPointF at;
        QColor pen;
    };

    explicit TextRecorder(const QSize &size)
        : size(size)
        , engine(this)
    {
    }
    QPaintEngine *paintEngine() const override { return &engine; }

    QList<Text> texts;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return size.width();
        case PdmHeight:
            return size.height();
        case PdmWidthMM:
            return size.width() * 254 / 960;
        case PdmHeightMM:
            return size.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(TextRecorder *recorder)
            : QPaintEngine(AllFeatures)
            , recorder(recorder)
        {
        }
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &state) override
        {
            if (state.state() & DirtyPen)
                pen = state.pen();
        }
        // Shapes and pictures are not recorded.
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override { }
        void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override { }
        void drawPath(const QPainterPath &) override { }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
        void drawRects(const QRectF *, int) override { }
        void drawLines(const QLineF *, int) override { }
        void drawEllipse(const QRectF &) override { }
        void drawPoints(const QPointF *, int) override { }
        void drawTextItem(const QPointF &at, const QTextItem &item) override
        {
            recorder->texts << Text { item.text(), at, pen.color() };
        }
        Type type() const override { return User; }

    private:
        TextRecorder *recorder;
        QPen pen;
    };

    QSize size;
    mutable Engine engine;
};

// The texts a view's viewport paints now.
inline QList<TextRecorder::Text> textsOf(TImageListView &view)
{
    TextRecorder recorder(view.viewport()->size());
    view.viewport()->render(&recorder);
    return recorder.texts;
}

inline QStringList stringsOf(const QList<TextRecorder::Text> &texts)
{
    QStringList out;
    for (const TextRecorder::Text &t : texts)
        out << t.text;
    return out;
}
} // namespace viewfixtures
