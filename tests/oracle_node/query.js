// Runs statements through Oracle's own thin client and prints what it
// decoded, for the tests to compare with the embedded database.
//
// stdin:  {"connectString": "...", "user": "...", "password": "...",
//          "statements": ["SELECT ...", ...], "prefetchRows": 2, "fetchArraySize": 100}
// stdout: {"connected": true, "results": [{"metaData": [...], "rows": [[...]]} | {"error": "ORA-..."}]}
//         or {"connected": false, "error": "..."} when the logon fails.
// Numbers come as their exact decimal text, dates as ISO text in UTC, NULL as null.
'use strict';

process.env.TZ = 'UTC';
const oracledb = require('oracledb');

function readStdin() {
  return new Promise((resolve, reject) => {
    const chunks = [];
    process.stdin.on('data', (c) => chunks.push(c));
    process.stdin.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    process.stdin.on('error', reject);
  });
}

function cell(value) {
  if (value === null || value === undefined) return null;
  if (value instanceof Date) return value.toISOString();
  // Intervals as their fields: years-months, days hours:minutes:seconds.nanoseconds.
  if (value instanceof oracledb.IntervalYM) return `${value.years}-${value.months}`;
  if (value instanceof oracledb.IntervalDS)
    return `${value.days} ${value.hours}:${value.minutes}:${value.seconds}.${value.fseconds}`;
  return String(value);
}

async function main() {
  const request = JSON.parse(await readStdin());
  oracledb.fetchAsString = [oracledb.NUMBER];
  let connection;
  try {
    connection = await oracledb.getConnection({
      user: request.user,
      password: request.password,
      connectString: request.connectString,
    });
  } catch (e) {
    return { connected: false, error: e.message };
  }
  const results = [];
  for (const sql of request.statements || []) {
    try {
      const r = await connection.execute(sql, [], {
        outFormat: oracledb.OUT_FORMAT_ARRAY,
        prefetchRows: request.prefetchRows ?? 2,
        fetchArraySize: request.fetchArraySize ?? 100,
      });
      results.push({
        metaData: r.metaData.map((m) => ({
          name: m.name,
          dbTypeName: m.dbTypeName,
          precision: m.precision ?? null,
          scale: m.scale ?? null,
          nullable: m.nullable,
        })),
        rows: r.rows.map((row) => row.map(cell)),
      });
    } catch (e) {
      results.push({ error: e.message });
    }
  }
  try {
    await connection.close();
  } catch (e) {
    return { connected: true, results, closeError: e.message };
  }
  return { connected: true, results };
}

main().then(
  (out) => process.stdout.write(JSON.stringify(out) + '\n'),
  (e) => {
    process.stdout.write(JSON.stringify({ connected: false, error: 'script failed: ' + e.message }) + '\n');
    process.exitCode = 1;
  });
