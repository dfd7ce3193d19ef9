// The stand-in's TLS material: a throw-away test CA and a certificate for 127.0.0.1 (IP SAN),
// localhost (for clients that are handed its address) and any test hosts named, signed by it, made with the openssl
// command (no shell) into a folder of the caller's.
//
//   import { makeTestCertificates } from './certs.mjs';
//   const { caPath, certPath, keyPath } = makeTestCertificates(dir);
import { execFileSync } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

function openssl(args) {
  execFileSync('openssl', args, { stdio: ['ignore', 'ignore', 'pipe'] });
}

// Makes ca.pem, server.pem and server.key in `dir` unless they are there already; `names` are
// further DNS names the certificate carries (wildcards allowed).
export function makeTestCertificates(dir, names = []) {
  const paths = {
    caPath: join(dir, 'ca.pem'),
    certPath: join(dir, 'server.pem'),
    keyPath: join(dir, 'server.key'),
  };
  if (existsSync(paths.caPath) && existsSync(paths.certPath) && existsSync(paths.keyPath)) {
    return paths;
  }
  const caKey = join(dir, 'ca.key');
  const csr = join(dir, 'server.csr');
  const extensions = join(dir, 'server.ext');
  const curve = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];
  openssl(['req', '-x509', ...curve, '-keyout', caKey, '-out', paths.caPath, '-days', '30',
    '-subj', '/CN=orvane stand-in test CA',
    '-addext', 'basicConstraints=critical,CA:TRUE',
    '-addext', 'keyUsage=critical,keyCertSign,cRLSign']);
  openssl(['req', ...curve, '-keyout', paths.keyPath, '-out', csr, '-subj', '/CN=127.0.0.1']);
  writeFileSync(extensions, [
    'basicConstraints=critical,CA:FALSE',
    'keyUsage=critical,digitalSignature',
    'extendedKeyUsage=serverAuth',
    `subjectAltName=${['IP:127.0.0.1', 'DNS:localhost', ...names.map((n) => `DNS:${n}`)].join(',')}`,
    '',
  ].join('\n'));
  openssl(['x509', '-req', '-in', csr, '-CA', paths.caPath, '-CAkey', caKey, '-set_serial',
    String(Date.now()), '-days', '30', '-extfile', extensions, '-out', paths.certPath]);
  return paths;
}
