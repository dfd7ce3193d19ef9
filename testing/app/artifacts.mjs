// Where the scenarios leave their screenshots for a person to look at.
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const artifacts = process.env.ORVANE_APP_ARTIFACTS ??
  join(resolve(fileURLToPath(import.meta.url), '../../..'), 'build/test-logs/app');
