/*
 * Wraps one engine CxF3 stream handle, opened by the constructor and closed by the destructor, and
 * moves a document through it. Text goes in from a file or a string, comes out with toText, and
 * goes to disk with writeFile. The document's colours, display parameters and custom attributes
 * are added or read in between. Every method checks the handle first, so an engine that refused a
 * stream turns each call into a reported failure. All messages pass through fail to the optional
 * reporter.
 */
#include "Cxf3Document.h"

#include "EngineStrings.h"

#include <QFile>
#include <QTextStream>

#include <utility>

Cxf3Document::Cxf3Document(Reporter reporter)
    : report(std::move(reporter))
{
    // When the engine returns a handle together with an error, the handle is closed and dropped.
    // Later calls then see no stream and fail with "must be opened first".
    int error = 0;
    stream = CVCxf3OpenStream(&error);
    if (error != 0 && stream) {
        CVCxf3CloseStream(stream);
        stream = nullptr;
    }
}

Cxf3Document::~Cxf3Document()
{
    if (stream)
        CVCxf3CloseStream(stream);
}

void Cxf3Document::fail(const QString& message) const
{
    if (report)
        report(message);
}

bool Cxf3Document::reload()
{
    // The path wins over the kept text. The text is whatever readFile, readText or setText last
    // left.
    if (!filePath.isEmpty())
        return readFile(filePath);
    if (!documentText.isEmpty())
        return readText(documentText);
    return false;
}

bool Cxf3Document::readFileBytes(const QString& path, QByteArray& bytes)
{
    if (!stream) {
        fail(QStringLiteral("CxF3 file must be opened first.\nfile: %1").arg(path));
        return false;
    }
    QFile file(path);
    // The Text flag makes Qt translate line ends to '\n' while reading, so the engine parses the
    // same bytes on every platform.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        fail(QStringLiteral("CxF3 file open failed.\nfile: %1").arg(path));
        return false;
    }
    bytes = file.readAll();
    return true;
}

bool Cxf3Document::readFile(const QString& path)
{
    QByteArray bytes;
    if (!readFileBytes(path, bytes))
        return false;
    // The text is kept before the parse, so a file that fails to parse still replaces
    // documentText. readText keeps its text only after a successful parse.
    documentText = QString::fromUtf8(bytes);
    int error = 0;
    CVCxf3ReadStream(stream, bytes.constData(), bytes.size(), &error);
    if (error != 0) {
        fail(QStringLiteral("CxF3 parse failed.\nfile: %1\nerror: %2").arg(path).arg(error));
        return false;
    }
    return true;
}

bool Cxf3Document::readText(const QString& text)
{
    if (!stream) {
        fail(QStringLiteral("CxF3 file must be opened first."));
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    int error = 0;
    CVCxf3ReadStream(stream, bytes.constData(), bytes.size(), &error);
    if (error != 0) {
        fail(QStringLiteral("CxF3 parse failed. Error: %1").arg(error));
        return false;
    }
    documentText = text;
    return true;
}

bool Cxf3Document::save()
{
    return writeFile(filePath);
}

bool Cxf3Document::writeFile(const QString& path)
{
    if (!stream) {
        fail(QStringLiteral("CxF3 file must be opened first.\nfile: %1\nerror: %2").arg(path).arg(0));
        return false;
    }
    const QString text = toText();
    if (text.isEmpty()) {
        fail(QStringLiteral("Could not get cxf stream"));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        fail(QStringLiteral("CxF3 file open failed.\nfile: %1").arg(path));
        return false;
    }
    QTextStream out(&file);
    // The codec is UTF-8 so that the bytes on disk match what toText decoded with fromUtf8.
    out.setCodec("UTF-8");
    out << text;
    out.flush();
    file.close();
    // A short write on flush or close shows up only here, as false, with no message to the
    // reporter.
    return out.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
}

QString Cxf3Document::toText() const
{
    int error = 0;
    CVUniStringRef message = nullptr;
    // Without a stream the engine is not called, and written stays null.
    const char* written = stream ? CVCxf3WriteStream(stream, &message, &error) : nullptr;
    // The engine's message string is owned here, so it is released on every return, including
    // success.
    const EngineString why(message);
    if (!written || error != 0) {
        fail(QStringLiteral("CxF3 write failed. error code: %1\n error message: %2")
                 .arg(stream ? error : int(CV_ERR_BAD_ARGUMENT))
                 .arg(stream ? fromEngineString(why.get()) : QStringLiteral("no stream")));
        return QString();
    }
    return QString::fromUtf8(written);
}

bool Cxf3Document::changeStream(const std::function<void(int* error)>& change)
{
    if (!stream) {
        fail(QStringLiteral("CxF3 file must be opened first."));
        return false;
    }
    int error = 0;
    // A nonzero engine code is false without a report. Only the missing stream is reported.
    change(&error);
    return error == 0;
}

bool Cxf3Document::addColors(CVColorRef* colors, int count, const QString& name, CVProfileDisplayParamsRef params)
{
    // The engine string must outlive the lambda's call. changeStream runs the lambda before it
    // returns, so captures by reference stay valid.
    const EngineString objectType(toEngineString(name));
    return changeStream([&](int* error) {
        // The string the engine answers with is taken by EngineString and released when the lambda
        // returns.
        const EngineString answered(CVCxf3AddColors(stream, objectType.get(), colors, count, params, error));
    });
}

bool Cxf3Document::addProfileParams(CVProfileDisplayParamsRef params)
{
    return changeStream([&](int* error) { CVCxf3AddProfileParams(stream, params, error); });
}

bool Cxf3Document::addCustomAttributes(CVNameValueMapRef map)
{
    return changeStream([&](int* error) { CVCxf3AddCustomAttributes(stream, map, error); });
}

bool Cxf3Document::getColors(const QString& objectType, int expectedKind, CVColorRef*& colors, int& count,
                             bool ignoreMissing)
{
    // The outputs are reset first, so every failing path leaves the caller with null and zero.
    colors = nullptr;
    count = 0;
    const EngineString type(toEngineString(objectType));
    int error = 0;
    colors = stream ? CVCxf3GetColors(stream, type.get(), &count, &error) : nullptr;
    if (!stream)
        error = CV_ERR_BAD_ARGUMENT;
    if (error != 0) {
        CVReleaseChart(colors, count);
        colors = nullptr;
        count = 0;
        // With ignoreMissing, any engine error, not only a missing type, ends as true with no
        // colours.
        if (ignoreMissing)
            return true;
        fail(
            QStringLiteral("Error reading colors.\n    ObjectType: %1\n         Error: %2").arg(objectType).arg(error));
        return false;
    }
    // Only the first colour's kind is checked. A result with zero colours passes with no check.
    if (count > 0) {
        int kindError = 0;
        const int kind = CVColorGetColorSpace(colors[0], &kindError);
        if (kindError != 0 || kind != expectedKind) {
            fail(QStringLiteral("Error getting color space '%1'.\n    ObjectType: %2\n         Error: %3")
                     .arg(expectedKind)
                     .arg(objectType)
                     .arg(kindError != 0 ? kindError : int(CV_ERR_PATCH_KIND)));
            CVReleaseChart(colors, count);
            colors = nullptr;
            count = 0;
            return false;
        }
    }
    return true;
}

bool Cxf3Document::getDisplayProfileParams(CVProfileDisplayParamsRef params)
{
    // A missing stream or a null params skips the engine call and reports CV_ERR_BAD_ARGUMENT.
    int error = stream && params ? 0 : int(CV_ERR_BAD_ARGUMENT);
    if (error == 0)
        CVCxf3GetDisplayProfileParams(stream, params, &error);
    if (error != 0) {
        fail(QStringLiteral("Error reading parameters.\n    Error: %1").arg(error));
        return false;
    }
    // A fresh map is made for each call and released on both the failure path and the success
    // path.
    CVNameValueMapRef attributes = CVNameValueMapCreate(&error);
    if (error == 0 && attributes)
        CVCxf3GetCustomAttributes(stream, attributes, &error);
    if (error != 0 || !attributes) {
        fail(QStringLiteral("Error reading custom attributes.\n    Error: %1").arg(error));
        CVNameValueMapRelease(attributes);
        return false;
    }
    CVProfileDisplayParamsSetCustomAttributes(params, attributes, &error);
    CVNameValueMapRelease(attributes);
    // A failure to attach the attributes is false without a report.
    return error == 0;
}
