/*
 * Turns the command line into a SimOptions and answers questions about single actuators from it.
 * parse_sim_options declares the options, has QCommandLineParser split the arguments, then checks
 * and stores them group by group, stopping at the first problem with a message in error. The
 * actuator addresses are settled early, because the checks on the discovery and file-server
 * addresses go through address_of. The accessors map an actuator's index to its address,
 * generation and versions.
 */
#include "sim_options.h"

#include <QCommandLineParser>

namespace {

// Defaults straddle the version thresholds the tool looks at: a first-generation
// actuator is older than 0.3.0.0 (and than 0.3.0.6), a second-generation one is
// exactly 0.3.0.6, a third-generation one carries a 3.x communication firmware.
QString default_firmware(int generation)
{
    // Generation 2 takes the default branch, as would any number other than 1 and 3;
    // parse_sim_options stores only 1 to 3.
    switch (generation) {
    case 1:
        return QStringLiteral("0.2.9.9");
    case 3:
        return QStringLiteral("3.0.1.2");
    default:
        return QStringLiteral("0.3.0.6");
    }
}

QString default_driver(int generation)
{
    switch (generation) {
    case 1:
        return QStringLiteral("0.2.8.0");
    case 3:
        return QStringLiteral("3.0.0.8");
    default:
        return QStringLiteral("0.3.0.5");
    }
}

bool parse_port(QString const& text, quint16& port)
{
    bool ok = false;
    // Read into a wider type first, so that 65536 is refused instead of wrapping to 0. The port is
    // written only on success, which leaves the default standing after a bad text.
    const uint value = text.toUInt(&ok);
    if (!ok || value == 0 || value > 65535)
        return false;
    port = static_cast<quint16>(value);
    return true;
}

bool parse_fraction(QString const& text, double& value)
{
    bool ok = false;
    double const v = text.toDouble(&ok);
    if (!ok || !(v >= 0.0 && v <= 1.0))
        return false;
    value = v;
    return true;
}

bool parse_ipv4(QString const& text, QHostAddress& address)
{
    QHostAddress parsed;
    // IPv6 text such as ::1 parses but fails the protocol test. The result goes through a local,
    // so address keeps its old value on failure.
    if (!parsed.setAddress(text) || parsed.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    address = parsed;
    return true;
}

} // namespace

int SimOptions::generation_of(int index) const
{
    // Cycles through the list: with 1,3 the actuators 0, 1, 2, 3 get generations 1, 3, 1, 3.
    // Without a list all are generation 2. The index must not be negative.
    return generations.isEmpty() ? 2 : generations.at(index % generations.size());
}

QString SimOptions::firmware_version_of(int index) const
{
    // A given list overrides the generation's default and cycles by its own length. With three
    // versions and two generations, actuator 4 has the second version and the first generation.
    if (!firmware_versions.isEmpty())
        return firmware_versions.at(index % firmware_versions.size());
    return default_firmware(generation_of(index));
}

QString SimOptions::driver_version_of(int index) const
{
    if (!driver_versions.isEmpty())
        return driver_versions.at(index % driver_versions.size());
    return default_driver(generation_of(index));
}

QHostAddress SimOptions::address_of(int index) const
{
    // Unlike the other lists this one does not repeat, since every actuator needs its own address;
    // value() gives a null address past the end.
    if (!addresses.isEmpty())
        return addresses.value(index);
    return QHostAddress(first_address.toIPv4Address() + static_cast<quint32>(index));
}

bool SimOptions::withholds(QHostAddress const& address, QString const& request) const
{
    // Address and request are looked up as a pair, so a request withheld at one actuator does not
    // count for another.
    return withheld.contains({address, request});
}

// False has two meanings: with help set, the help was asked for and error is untouched; otherwise
// error says what is wrong. By then options may already hold some of the new values, so a caller
// should not go on with it. The first argument is taken as the program's name, as
// QCommandLineParser expects.
bool parse_sim_options(QStringList const& arguments, SimOptions& options, QString& error, bool& help, QString& usage)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulates networked smart actuators, each on its own IPv4 address."));
    // Declared like any other option and tested after parse(), which does not print or exit by
    // itself; showing the help stays with the caller.
    const QCommandLineOption help_option(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                         QStringLiteral("Show this help."));
    const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("Number of actuators."),
                                   QStringLiteral("N"));
    const QCommandLineOption first(QStringLiteral("first-address"),
                                   QStringLiteral("IPv4 address of actuator 0; actuator k uses A+k."),
                                   QStringLiteral("A"));
    const QCommandLineOption addresses(
        QStringLiteral("addresses"),
        QStringLiteral("IPv4 address of each actuator, in place of --count and --first-address."),
        QStringLiteral("A[,A...]"));
    const QCommandLineOption file_server(
        QStringLiteral("file-server"),
        QStringLiteral("Also serve the files under --file-root over HTTP on this address (port --http-port)."),
        QStringLiteral("A"));
    const QCommandLineOption file_root(QStringLiteral("file-root"), QStringLiteral("Folder the file server serves."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption tls_certificate(
        QStringLiteral("tls-certificate"),
        QStringLiteral("Also serve the files over HTTPS (port --https-port) with this PEM certificate."),
        QStringLiteral("FILE"));
    const QCommandLineOption tls_key(QStringLiteral("tls-key"), QStringLiteral("The certificate's PEM private key."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption https_port(QStringLiteral("https-port"),
                                        QStringLiteral("HTTPS port of the file server (default 443)."),
                                        QStringLiteral("PORT"));
    const QCommandLineOption generations(
        QStringLiteral("generations"),
        QStringLiteral("Generation (1, 2 or 3) of each actuator, repeated when shorter."), QStringLiteral("G[,G...]"));
    const QCommandLineOption discovery(QStringLiteral("discovery-address"),
                                       QStringLiteral("Address the discovery text arrives on."), QStringLiteral("B"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the fault schedule."),
                                  QStringLiteral("S"));
    const QCommandLineOption drop(QStringLiteral("drop"), QStringLiteral("Fraction of replies dropped."),
                                  QStringLiteral("P"));
    const QCommandLineOption delay(QStringLiteral("delay-ms"), QStringLiteral("Delay of every reply."),
                                   QStringLiteral("D"));
    const QCommandLineOption fast_lag(
        QStringLiteral("fast-lag-ms"),
        QStringLiteral("Handle what arrives on the fast port this late, the other ports at once."),
        QStringLiteral("D"));
    const QCommandLineOption corrupt(QStringLiteral("corrupt"), QStringLiteral("Fraction of replies sent malformed."),
                                     QStringLiteral("P"));
    const QCommandLineOption ota_delay(QStringLiteral("ota-delay-ms"),
                                       QStringLiteral("Time a firmware upgrade takes (default 2000)."),
                                       QStringLiteral("D"));
    const QCommandLineOption answer_all(
        QStringLiteral("answer-all-sets"),
        QStringLiteral("Also answer control-word, mode and set-point SETs (as some firmware does)."));
    const QCommandLineOption word_log(
        QStringLiteral("word-log"),
        QStringLiteral("Write each control word, mode word, set-point and upgrade request taken to standard error."));
    const QCommandLineOption withhold(
        QStringLiteral("withhold"),
        QStringLiteral(
            "Never answer this request at this actuator: a /config property or a target (/flag_of_operation)."),
        QStringLiteral("A:REQUEST[,A:REQUEST...]"));
    const QCommandLineOption firmware(QStringLiteral("firmware-versions"),
                                      QStringLiteral("Communication firmware of each actuator, repeated when shorter."),
                                      QStringLiteral("V[,V...]"));
    const QCommandLineOption driver(QStringLiteral("driver-versions"),
                                    QStringLiteral("Driver firmware of each actuator, repeated when shorter."),
                                    QStringLiteral("V[,V...]"));
    const QCommandLineOption http_port(QStringLiteral("http-port"), QStringLiteral("HTTP port (default 80)."),
                                       QStringLiteral("PORT"));
    const QCommandLineOption comm_port(QStringLiteral("comm-port"), QStringLiteral("Comm port (default 2334)."),
                                       QStringLiteral("PORT"));
    const QCommandLineOption ctrl_port(QStringLiteral("ctrl-port"), QStringLiteral("Ctrl port (default 2333)."),
                                       QStringLiteral("PORT"));
    const QCommandLineOption fast_port(QStringLiteral("fast-port"), QStringLiteral("Fast port (default 2335)."),
                                       QStringLiteral("PORT"));
    const QCommandLineOption rmaio_port(QStringLiteral("register-port"),
                                        QStringLiteral("Register-IO port (default 2340)."), QStringLiteral("PORT"));
    const QCommandLineOption log_port(QStringLiteral("log-port"), QStringLiteral("Log port (default 6666)."),
                                      QStringLiteral("PORT"));
    // An option has to be listed here as well as declared above, or parse() refuses it as unknown.
    parser.addOptions({help_option, count,      first,       addresses, file_server, file_root, tls_certificate,
                       tls_key,     https_port, generations, discovery, seed,        drop,      delay,
                       corrupt,     ota_delay,  answer_all,  firmware,  driver,      http_port, comm_port,
                       ctrl_port,   fast_port,  rmaio_port,  log_port,  fast_lag,    withhold,  word_log});
    // Built before anything can fail, so the caller has the usage text on every return.
    usage = parser.helpText();
    help = false;

    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    // Comes before the checks for required options, so that --help works alone. An unknown option
    // beside it is still reported first, by parse().
    if (parser.isSet(help_option)) {
        help = true;
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return false;
    }

    bool const listed = parser.isSet(addresses);
    if (listed && (parser.isSet(count) || parser.isSet(first))) {
        error = QStringLiteral("--addresses replaces --count and --first-address");
        return false;
    }
    for (auto const* required : {&count, &first, &discovery}) {
        // With --addresses given, count and first-address are excused and only discovery-address
        // stays required. The pointer comparison picks it out: for it the bracket is false, so its
        // absence is an error either way.
        if (!parser.isSet(*required) && !(listed && required != &discovery)) {
            error = QStringLiteral("--%1 is required").arg(required->names().first());
            return false;
        }
    }

    bool ok = false;
    if (listed) {
        options.addresses.clear();
        for (QString const& part : parser.value(addresses).split(QLatin1Char(','))) {
            QHostAddress address;
            // Duplicates are refused because each actuator has an address to itself. An empty
            // part, as left by a trailing comma, fails as an address.
            if (!parse_ipv4(part.trimmed(), address) || options.addresses.contains(address)) {
                error = QStringLiteral("--addresses takes distinct IPv4 addresses, comma-separated");
                return false;
            }
            options.addresses.append(address);
        }
        // split yields at least one part and a bad part has already returned, so the list is not
        // empty here and first() below has an element.
        options.count = int(options.addresses.size());
        if (options.count > 254) {
            error = QStringLiteral("--addresses takes at most 254 addresses");
            return false;
        }
        // Keeps first_address in step with the list, so it equals address_of(0) in both forms.
        options.first_address = options.addresses.first();
    } else {
        // This branch leaves options.addresses alone and relies on it being empty, since
        // address_of prefers a filled list to counting.
        options.count = parser.value(count).toInt(&ok);
        if (!ok || options.count < 1 || options.count > 254) {
            error = QStringLiteral("--count must be 1 to 254");
            return false;
        }
        if (!parse_ipv4(parser.value(first), options.first_address)) {
            error = QStringLiteral("--first-address must be an IPv4 address");
            return false;
        }
        if (options.first_address.toIPv4Address() > 0xFFFFFFFFu - static_cast<quint32>(options.count)) {
            error = QStringLiteral("--first-address leaves no room for %1 actuators").arg(options.count);
            return false;
        }
    }
    if (!parse_ipv4(parser.value(discovery), options.discovery_address)) {
        error = QStringLiteral("--discovery-address must be an IPv4 address");
        return false;
    }
    // Needs count and the addresses in place, so it has to stay behind both branches above.
    for (int k = 0; k < options.count; ++k) {
        if (options.address_of(k) == options.discovery_address) {
            error = QStringLiteral("--discovery-address must differ from every actuator address");
            return false;
        }
    }
    // The inequality is true when exactly one of the two is given; both or neither passes.
    if (parser.isSet(file_server) != parser.isSet(file_root)) {
        error = QStringLiteral("--file-server and --file-root go together");
        return false;
    }
    if (parser.isSet(file_server)) {
        if (!parse_ipv4(parser.value(file_server), options.file_server)) {
            error = QStringLiteral("--file-server must be an IPv4 address");
            return false;
        }
        // The file server needs an address of its own, just as the discovery text does, so every
        // actuator is compared again.
        for (int k = 0; k < options.count; ++k) {
            if (options.address_of(k) == options.file_server) {
                error = QStringLiteral("--file-server must differ from every actuator address");
                return false;
            }
        }
        options.file_root = parser.value(file_root);
    }
    if (parser.isSet(tls_certificate) != parser.isSet(tls_key)) {
        error = QStringLiteral("--tls-certificate and --tls-key go together");
        return false;
    }
    if (parser.isSet(tls_certificate)) {
        if (!parser.isSet(file_server)) {
            error = QStringLiteral("--tls-certificate needs --file-server");
            return false;
        }
        // Only the file names are taken here. Whether they can be read and hold a usable pair
        // shows later, in SimHttpServer::use_tls.
        options.tls_certificate = parser.value(tls_certificate);
        options.tls_key = parser.value(tls_key);
    }

    if (parser.isSet(generations)) {
        // Cleared so that the given list replaces the previous one instead of extending it.
        // Entries beyond the number of actuators are accepted and have no effect.
        options.generations.clear();
        for (QString const& part : parser.value(generations).split(QLatin1Char(','))) {
            int const g = part.trimmed().toInt(&ok);
            if (!ok || g < 1 || g > 3) {
                error = QStringLiteral("--generations takes 1, 2 or 3, comma-separated");
                return false;
            }
            options.generations.append(g);
        }
    }
    if (parser.isSet(seed)) {
        options.seed = parser.value(seed).toULongLong(&ok);
        if (!ok) {
            error = QStringLiteral("--seed must be a non-negative integer");
            return false;
        }
    }
    // The value is parsed only when the option is present; otherwise the default in options stays,
    // as with the other options that take a value.
    if (parser.isSet(drop) && !parse_fraction(parser.value(drop), options.drop)) {
        error = QStringLiteral("--drop must be 0 to 1");
        return false;
    }
    if (parser.isSet(corrupt) && !parse_fraction(parser.value(corrupt), options.corrupt)) {
        error = QStringLiteral("--corrupt must be 0 to 1");
        return false;
    }
    if (parser.isSet(delay)) {
        options.delay_ms = parser.value(delay).toInt(&ok);
        // ok has to be tested beside the range, because toInt yields 0 for unreadable text and 0
        // is a valid delay. The same holds for the two delays below.
        if (!ok || options.delay_ms < 0 || options.delay_ms > 600000) {
            error = QStringLiteral("--delay-ms must be 0 to 600000");
            return false;
        }
    }
    if (parser.isSet(fast_lag)) {
        options.fast_lag_ms = parser.value(fast_lag).toInt(&ok);
        if (!ok || options.fast_lag_ms < 0 || options.fast_lag_ms > 10000) {
            error = QStringLiteral("--fast-lag-ms must be 0 to 10000");
            return false;
        }
    }
    if (parser.isSet(ota_delay)) {
        options.ota_delay_ms = parser.value(ota_delay).toInt(&ok);
        if (!ok || options.ota_delay_ms < 0 || options.ota_delay_ms > 600000) {
            error = QStringLiteral("--ota-delay-ms must be 0 to 600000");
            return false;
        }
    }
    // These two are plain switches and are always assigned, so leaving one out turns it off
    // whatever options held before.
    options.answer_all_sets = parser.isSet(answer_all);
    options.word_log = parser.isSet(word_log);
    // The versions are kept as written, with no trimming and no check of their form, so blanks
    // around a comma become part of the text.
    if (parser.isSet(firmware))
        options.firmware_versions = parser.value(firmware).split(QLatin1Char(','));
    if (parser.isSet(driver))
        options.driver_versions = parser.value(driver).split(QLatin1Char(','));

    if (parser.isSet(withhold)) {
        for (QString const& part : parser.value(withhold).split(QLatin1Char(','))) {
            int const colon = part.indexOf(QLatin1Char(':'));
            const QHostAddress address(part.left(colon));
            const QString request = part.mid(colon + 1);
            // Without a colon, left(-1) and mid(0) both return the whole text, so a lone address
            // would pass the other two tests; the sign of colon has to be checked too.
            if (colon < 0 || address.protocol() != QAbstractSocket::IPv4Protocol || request.isEmpty()) {
                error = QStringLiteral("--withhold takes A:REQUEST, comma-separated");
                return false;
            }
            options.withheld.append({address, request});
        }
    }

    // Pairs each port option with the field it fills. A new port needs a row here besides its
    // declaration and its entry in addOptions.
    const struct
    {
        QCommandLineOption const* option;
        quint16* port;
    } ports[] = {{&http_port, &options.http_port}, {&https_port, &options.https_port},
                 {&comm_port, &options.comm_port}, {&ctrl_port, &options.ctrl_port},
                 {&fast_port, &options.fast_port}, {&rmaio_port, &options.rmaio_port},
                 {&log_port, &options.log_port}};
    for (auto const& entry : ports) {
        // A port not given keeps its default, since parse_port runs only for options that are set.
        // The message takes the option's name from the table, so one text serves all rows.
        if (parser.isSet(*entry.option) && !parse_port(parser.value(*entry.option), *entry.port)) {
            error = QStringLiteral("--%1 must be a port 1 to 65535").arg(entry.option->names().first());
            return false;
        }
    }
    return true;
}
