// qpdf's JSON (version 2) writes every object as "obj:N G R": {"value": V}
// (or {"stream": ...}); in V a name is "/Name", a reference "N G R", a
// string "u:text" (UTF-8) or "b:hex" (bytes it could not read as text).
// The groups are listed by the catalog's /OCProperties /OCGs; which are
// shown at first is its /D: /BaseState (default /ON) and the /ON and /OFF
// lists. Either dictionary may stand in the catalog or as an object of its
// own; the one that holds /D is the one a copy rewrites.
#include "app/programs/pdf_layers.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <fstream>
#include <iterator>
#include <set>

#include "app/programs/program_files.h"
#include "platform/process.h"

namespace {

// More groups than layers can hold are not split into layers.
constexpr size_t kMaxGroups = 254;
// qpdf's exit code when it succeeded with warnings (a repaired file).
constexpr int kQpdfWarnings = 3;

bool isReference(const QJsonValue& v)
{
    if (!v.isString())
        return false;
    const QStringList parts = v.toString().split(QLatin1Char(' '));
    bool a = false, b = false;
    return parts.size() == 3 && parts[2] == QStringLiteral("R") && (parts[0].toInt(&a), a) &&
           (parts[1].toInt(&b), b);
}

// The value of a reference's object; an empty object when it has none.
QJsonObject objectValue(const QJsonObject& objects, const QString& reference)
{
    return objects.value(QStringLiteral("obj:") + reference)
        .toObject()
        .value(QStringLiteral("value"))
        .toObject();
}

// A dictionary that stands as itself or behind a reference.
QJsonObject dictionary(const QJsonObject& objects, const QJsonValue& v)
{
    return isReference(v) ? objectValue(objects, v.toString()) : v.toObject();
}

std::string latin1ToUtf8(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes).toStdString();
}

std::string textOf(const QJsonValue& v)
{
    const QString s = v.toString();
    if (s.startsWith(QStringLiteral("u:")))
        return s.mid(2).toStdString();
    if (s.startsWith(QStringLiteral("b:")))
        return latin1ToUtf8(QByteArray::fromHex(s.mid(2).toLatin1()));
    return {};
}

std::set<QString> referencesIn(const QJsonValue& v)
{
    std::set<QString> out;
    for (const QJsonValue& item : v.toArray())
        if (isReference(item))
            out.insert(item.toString());
    return out;
}

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// qpdf takes no "--": a file is named by its absolute path, which can be
// neither an option ("-x") nor a file of arguments ("@x").
std::string fileArgument(const std::filesystem::path& path)
{
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? path.string() : full.string();
}

bool runQpdf(const PopplerTools& tools, std::vector<std::string> args,
             const std::filesystem::path& out, const std::filesystem::path& err, std::string* error)
{
    args.insert(args.begin(), tools.qpdf);
    ProcessOptions options;
    options.timeout = tools.infoTimeout;
    const ProcessResult r = runProcess(args, options, ProcessRedirects{out, err});
    if (r.exitedWith(0) || r.exitedWith(kQpdfWarnings))
        return true;
    *error = tools.qpdf + " " + describe(r);
    return false;
}

} // namespace

PdfLayers ParsePdfLayers(std::string_view json)
{
    PdfLayers none;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())));
    const QJsonArray parts = doc.object().value(QStringLiteral("qpdf")).toArray();
    if (parts.size() < 2)
        return none;
    const QJsonObject objects = parts[1].toObject();
    const QJsonValue root = objects.value(QStringLiteral("trailer"))
                                .toObject()
                                .value(QStringLiteral("value"))
                                .toObject()
                                .value(QStringLiteral("/Root"));
    if (!isReference(root))
        return none;

    // Walk to /D, remembering the object that holds it.
    PdfLayers result;
    QString holder = root.toString();
    QJsonObject holderValue = objectValue(objects, holder);
    QJsonValue properties = holderValue.value(QStringLiteral("/OCProperties"));
    std::vector<std::string> keys = {"/OCProperties"};
    if (isReference(properties)) {
        holder = properties.toString();
        keys.clear();
    }
    const QJsonObject props = dictionary(objects, properties);
    const QJsonValue configuration = props.value(QStringLiteral("/D"));
    if (isReference(configuration)) {
        holder = configuration.toString();
        keys.clear();
    } else {
        keys.push_back("/D");
    }
    const QJsonObject d = dictionary(objects, configuration);

    const bool shownFirst =
        d.value(QStringLiteral("/BaseState")).toString() != QStringLiteral("/OFF");
    const std::set<QString> on = referencesIn(d.value(QStringLiteral("/ON"))),
                            off = referencesIn(d.value(QStringLiteral("/OFF")));
    std::set<QString> seen;
    for (const QJsonValue& group : props.value(QStringLiteral("/OCGs")).toArray()) {
        if (!isReference(group))
            return none; // the groups must be objects to be switched
        const QString ref = group.toString();
        if (!seen.insert(ref).second)
            continue;
        PdfLayer layer;
        layer.name = textOf(objectValue(objects, ref).value(QStringLiteral("/Name")));
        layer.visible = shownFirst ? !off.contains(ref) : on.contains(ref);
        result.layers.push_back(std::move(layer));
        result.references.push_back(ref.toStdString());
    }
    if (result.layers.empty() || result.layers.size() > kMaxGroups)
        return none;
    result.holder = "obj:" + holder.toStdString();
    result.holderValue =
        QJsonDocument(objectValue(objects, holder)).toJson(QJsonDocument::Compact).toStdString();
    result.configurationKeys = std::move(keys);
    return result;
}

bool QueryPdfLayers(const PopplerTools& tools, const std::filesystem::path& pdf, PdfLayers* layers,
                    std::string* error)
{
    PrivateFolder scratch;
    if (!scratch.ok()) {
        *error = "cannot make a temporary folder";
        return false;
    }
    const std::filesystem::path out = scratch.path() / "objects.json";
    if (!runQpdf(tools,
                 {"--json=2", "--json-key=qpdf", "--json-stream-data=none", fileArgument(pdf)}, out,
                 scratch.path() / "objects.err", error))
        return false;
    *layers = ParsePdfLayers(fileText(out));
    return true;
}

bool WritePdfLayerAlone(const PopplerTools& tools, const std::filesystem::path& pdf,
                        const PdfLayers& layers, int layer, const std::filesystem::path& out,
                        std::string* error)
{
    QJsonObject shown{{QStringLiteral("/BaseState"), QStringLiteral("/OFF")}};
    if (layer >= 0)
        shown.insert(QStringLiteral("/ON"),
                     QJsonArray{QString::fromStdString(layers.references.at(size_t(layer)))});

    // Rebuild the holder's value with the new configuration in its place.
    const QByteArray holderText = QByteArray::fromStdString(layers.holderValue);
    std::vector<QJsonObject> chain = {QJsonDocument::fromJson(holderText).object()};
    for (size_t i = 0; i + 1 < layers.configurationKeys.size(); ++i)
        chain.push_back(
            chain.back().value(QString::fromStdString(layers.configurationKeys[i])).toObject());
    QJsonObject value = shown;
    for (size_t i = layers.configurationKeys.size(); i-- > 0;) {
        QJsonObject parent = chain[i];
        parent.insert(QString::fromStdString(layers.configurationKeys[i]), value);
        value = parent;
    }
    const QJsonObject update{
        {QStringLiteral("qpdf"),
         QJsonArray{QJsonObject{{QStringLiteral("jsonversion"), 2}},
                    QJsonObject{{QString::fromStdString(layers.holder),
                                 QJsonObject{{QStringLiteral("value"), value}}}}}}};

    const std::filesystem::path folder = out.parent_path();
    const std::filesystem::path updateFile = folder / "layers.json";
    {
        std::ofstream file(updateFile, std::ios::binary | std::ios::trunc);
        file << QJsonDocument(update).toJson(QJsonDocument::Compact).toStdString();
        if (!file.flush()) {
            *error = "cannot write " + updateFile.string();
            return false;
        }
    }
    const bool ok = runQpdf(
        tools,
        {"--update-from-json=" + fileArgument(updateFile), fileArgument(pdf), fileArgument(out)},
        folder / "layers.txt", folder / "layers.err", error);
    std::error_code ec;
    std::filesystem::remove(updateFile, ec);
    return ok;
}
