#pragma once

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>

// Everything the command line decides; one set for all simulated actuators.
struct SimOptions
{
    int count = 1;
    QHostAddress first_address;
    QList<QHostAddress> addresses; // when set, actuator k's own address, in place of first_address + k
    QList<int> generations{2};
    QHostAddress discovery_address;
    std::uint64_t seed = 1;
    double drop = 0.0;
    double corrupt = 0.0;
    int delay_ms = 0;
    // The fast port is read this late: each datagram that arrives there is
    // handled fast_lag_ms after it came, in order, while the other ports are
    // read at once; as an actuator that services its ports in its own order
    // may take a frame after a word that came later on another port.
    int fast_lag_ms = 0;
    int ota_delay_ms = 2000;
    bool answer_all_sets = false; // also answer the SETs the tool expects no reply to
    // Each control word, mode word, set-point and upgrade request an
    // actuator takes is written to standard error as it is taken: what a
    // test judges the words that reached a joint by.
    bool word_log = false;
    QStringList firmware_versions; // empty: by generation
    QStringList driver_versions;   // empty: by generation
    // Requests one actuator never answers (its address, and a "/config"
    // property or another request's target, "/flag_of_operation"), as a
    // joint whose firmware lost one reply; it answers everything else.
    QList<QPair<QHostAddress, QString>> withheld;

    quint16 comm_port = 2334;
    quint16 ctrl_port = 2333;
    quint16 fast_port = 2335;
    quint16 rmaio_port = 2340;
    quint16 log_port = 6666;
    quint16 http_port = 80;

    // A file server for the tool's data files beside the actuators: the
    // files under file_root, on file_server at http_port. Null address: none.
    QHostAddress file_server;
    QString file_root;
    // With a certificate and its key (PEM files) the file server also
    // answers HTTPS, on https_port.
    QString tls_certificate;
    QString tls_key;
    quint16 https_port = 443;

    // Per-actuator values, the lists repeated over the actuators when shorter.
    int generation_of(int index) const;
    QString firmware_version_of(int index) const;
    QString driver_version_of(int index) const;
    QHostAddress address_of(int index) const;
    bool withholds(QHostAddress const& address, QString const& request) const;
};

// Parses the arguments (argv[0] included). False with a message in `error`
// on anything unusable; `help` set when usage was asked for.
bool parse_sim_options(QStringList const& arguments, SimOptions& options, QString& error, bool& help, QString& usage);
