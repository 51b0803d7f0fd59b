// Prints what two JUnit readers make of one file, as one line of JSON: test-results-parser (the
// counts a CI integration reads) and xunit-viewer (the cases a person sees in its page, merged by
// suite and name as it merges them). Usage: node counts.mjs FILE.xml [PASSED FAILED SKIPPED ERRORS]
// With the four numbers (FAILED counting errors too, as the runner's summary does) it also checks
// that both readers see exactly those, and exits 1 naming each count that differs.
import fs from 'fs';
import parser from 'test-results-parser';
import getSuites from 'xunit-viewer/src/cli/get-suites.js';
import Logger from 'xunit-viewer/src/cli/logger.js';

const file = process.argv[2];
const parsed = parser.parse({ type: 'junit', files: [file] });
const cases = parsed.suites.flatMap((suite) => suite.cases);
const status = (s) => cases.filter((c) => c.status === s).length;

const viewed = await getSuites(Logger(true), [{ file, contents: fs.readFileSync(file, 'utf8') }]);
const tests = Object.values(viewed.suites || {}).flatMap((suite) => Object.values(suite.tests || {}));
const shown = (s) => tests.filter((t) => t.status === s).length;

const counts = {
  parser: {
    passed: parsed.passed, failed: parsed.failed, errors: parsed.errors, skipped: parsed.skipped,
    cases: cases.length, passCases: status('PASS'), failCases: status('FAIL'), skipCases: status('SKIP'),
  },
  viewer: {
    tests: tests.length, passed: shown('passed'), failure: shown('failure'), error: shown('error'),
    skipped: shown('skipped'),
  },
};
console.log(JSON.stringify(counts));

if (process.argv.length >= 7) {
  const [passed, failed, skipped, errors] = process.argv.slice(3, 7).map(Number);
  const want = {
    'parser passed': [counts.parser.passed, passed],
    'parser failed and errors': [counts.parser.failed + counts.parser.errors, failed],
    'parser errors': [counts.parser.errors, errors],
    'parser skipped': [counts.parser.skipped, skipped],
    'parser cases': [counts.parser.cases, passed + failed + skipped],
    'parser passing cases': [counts.parser.passCases, passed],
    'parser failing cases': [counts.parser.failCases, failed],
    'parser skipped cases': [counts.parser.skipCases, skipped],
    'viewer tests': [counts.viewer.tests, passed + failed + skipped],
    'viewer passed': [counts.viewer.passed, passed],
    'viewer failures and errors': [counts.viewer.failure + counts.viewer.error, failed],
    'viewer errors': [counts.viewer.error, errors],
    'viewer skipped': [counts.viewer.skipped, skipped],
  };
  const wrong = Object.entries(want).filter(([, [got, expected]]) => got !== expected);
  for (const [what, [got, expected]] of wrong) console.log(`${what}: ${got}, not ${expected}`);
  process.exit(wrong.length === 0 ? 0 : 1);
}
