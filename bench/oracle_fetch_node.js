// The node-oracledb (thin mode) side of bench_oracle_fetch: connects to the
// test server, runs the statement in ORACLE_SQL_FILE and reads every row in
// batches of ORACLE_BATCH rows, keeping none. Prints "rows=N seconds=S",
// timing the execute and the fetch (not the connect), as the C++ side does.
'use strict';
const fs = require('fs');
const oracledb = require('oracledb');

async function main() {
  const batch = Number(process.env.ORACLE_BATCH || 1000);
  const sql = fs.readFileSync(process.env.ORACLE_SQL_FILE, 'utf8');
  const connection = await oracledb.getConnection({
    user: process.env.ORACLE_USER,
    password: process.env.ORACLE_PASSWORD,
    connectString: `127.0.0.1:${process.env.ORACLE_PORT}/${process.env.ORACLE_SERVICE}`,
  });
  const started = process.hrtime.bigint();
  const result = await connection.execute(sql, [], {
    resultSet: true, prefetchRows: batch, fetchArraySize: batch, outFormat: oracledb.OUT_FORMAT_ARRAY,
  });
  let rows = 0;
  for (;;) {
    const got = await result.resultSet.getRows(batch);
    rows += got.length;
    if (got.length < batch) break;
  }
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  await result.resultSet.close();
  await connection.close();
  process.stdout.write(`rows=${rows} seconds=${seconds}\n`);
}

main().catch((error) => {
  process.stderr.write(`${error.message}\n`);
  process.exit(1);
});
