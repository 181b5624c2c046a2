#pragma once
// The store's schema as numbered migrations: migration i (from 1) takes a database at
// version i - 1 to version i. Append only; never edit one that has shipped.
#include <array>

namespace store {

inline constexpr std::array<const char *, 2> kMigrations = {
    // 1: accounts, sessions, the ledger, payments, astrologers, paid reports, consultations.
    R"sql(
CREATE TABLE accounts(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    email TEXT UNIQUE,
    phone TEXT UNIQUE,
    password_hash TEXT NOT NULL,
    created_at INTEGER NOT NULL);
CREATE TABLE sessions(
    token_hash TEXT PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    expires_at INTEGER NOT NULL);
CREATE TABLE login_failures(
    scope TEXT NOT NULL,
    key TEXT NOT NULL,
    at INTEGER NOT NULL);
CREATE INDEX login_failures_key ON login_failures(scope, key, at);
CREATE TABLE ledger(
    id INTEGER PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    kind TEXT NOT NULL,
    ref TEXT NOT NULL,
    amount INTEGER NOT NULL,
    at INTEGER NOT NULL);
CREATE INDEX ledger_account ON ledger(account_id, id, amount); -- covers the balance sum
CREATE TABLE payments(
    id TEXT PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    amount INTEGER NOT NULL CHECK (amount > 0),
    state TEXT NOT NULL CHECK (state IN ('open', 'paid', 'cancelled')),
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    ledger_id INTEGER REFERENCES ledger(id));
CREATE TABLE astrologers(
    account_id INTEGER PRIMARY KEY REFERENCES accounts(id),
    name TEXT NOT NULL,
    photo TEXT NOT NULL,
    bio TEXT NOT NULL,
    skills TEXT NOT NULL,
    languages TEXT NOT NULL,
    experience INTEGER NOT NULL,
    rate INTEGER NOT NULL CHECK (rate >= 0),
    online INTEGER NOT NULL DEFAULT 0,
    rating_sum INTEGER NOT NULL DEFAULT 0,
    reviews INTEGER NOT NULL DEFAULT 0);
CREATE TABLE report_offers(
    id INTEGER PRIMARY KEY,
    kind TEXT NOT NULL,
    title TEXT NOT NULL,
    description TEXT NOT NULL,
    price INTEGER NOT NULL CHECK (price > 0));
INSERT INTO report_offers(id, kind, title, description, price) VALUES
    (1, 'deep', 'Complete life report',
     'Your birth chart read in full: planets, houses, yogas, the running dasha and remedies.',
     49900),
    (2, 'wealth', 'Career and wealth',
     'Work, money and the periods that favour them, from your chart.', 29900),
    (3, 'relationship', 'Love and marriage',
     'Relationships, marriage and compatibility, from your chart.', 29900),
    (4, 'medical', 'Health outlook',
     'The houses and periods of health in your chart, with remedies.', 19900);
CREATE TABLE report_orders(
    id INTEGER PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    offer_id INTEGER NOT NULL REFERENCES report_offers(id),
    kind TEXT NOT NULL,
    title TEXT NOT NULL,
    person TEXT NOT NULL,
    name TEXT NOT NULL,
    dob TEXT NOT NULL,
    tob TEXT NOT NULL,
    city TEXT NOT NULL,
    at INTEGER NOT NULL,
    ledger_id INTEGER NOT NULL REFERENCES ledger(id));
CREATE INDEX report_orders_account ON report_orders(account_id, id);
CREATE TABLE consults(
    id INTEGER PRIMARY KEY,
    seeker_id INTEGER NOT NULL REFERENCES accounts(id),
    astrologer_id INTEGER NOT NULL REFERENCES astrologers(account_id),
    state TEXT NOT NULL CHECK (state IN ('waiting', 'active', 'ended')),
    seeker_details TEXT NOT NULL,
    rate INTEGER NOT NULL,
    commission_percent INTEGER NOT NULL,
    minutes INTEGER NOT NULL DEFAULT 0,
    cost INTEGER NOT NULL DEFAULT 0,
    earning INTEGER NOT NULL DEFAULT 0,
    rating INTEGER,
    review TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL,
    started_at INTEGER,
    ended_at INTEGER,
    astrologer_last_read INTEGER NOT NULL DEFAULT 0);
CREATE INDEX consults_seeker ON consults(seeker_id, id);
CREATE INDEX consults_astrologer ON consults(astrologer_id, id);
CREATE TABLE messages(
    id INTEGER PRIMARY KEY,
    consult_id INTEGER NOT NULL REFERENCES consults(id),
    sender TEXT NOT NULL CHECK (sender IN ('user', 'astro')),
    text TEXT NOT NULL,
    at INTEGER NOT NULL);
CREATE INDEX messages_consult ON messages(consult_id, id);
CREATE TABLE earnings(
    id INTEGER PRIMARY KEY,
    astrologer_id INTEGER NOT NULL REFERENCES astrologers(account_id),
    consult_id INTEGER NOT NULL REFERENCES consults(id),
    minutes INTEGER NOT NULL,
    gross INTEGER NOT NULL,
    amount INTEGER NOT NULL,
    at INTEGER NOT NULL);
CREATE INDEX earnings_astrologer ON earnings(astrologer_id, at);
)sql",
    // 2: billing only while both sides are there (who was seen when, the minutes decided),
    // and the keys that make a purchase's retry answer the first result.
    R"sql(
ALTER TABLE consults ADD COLUMN slots INTEGER NOT NULL DEFAULT 0;
ALTER TABLE consults ADD COLUMN seeker_seen_at INTEGER;
ALTER TABLE consults ADD COLUMN astrologer_seen_at INTEGER;
ALTER TABLE astrologers ADD COLUMN seen_at INTEGER;
UPDATE consults SET slots = minutes,
    seeker_seen_at = COALESCE(started_at + 60 * minutes, created_at)
    WHERE state <> 'ended';
CREATE TABLE request_keys(
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    key TEXT NOT NULL,
    fingerprint TEXT NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('buy', 'topup', 'consult')),
    ref TEXT NOT NULL,
    balance INTEGER,
    answer TEXT,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (account_id, key));
)sql",
};

} // namespace store
