// A loopback stand-in for Coinbase's public interfaces, speaking their real
// message forms: the REST paths "/products", "/products/stats" and
// "/currencies", and the WebSocket feed's "ticker" channel. Binance's stream
// address may point here too; it is accepted and left silent.
import { createHash } from "node:crypto";
import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo, Socket } from "node:net";

export interface Coin {
  base: string;
  name: string;
  last: number;
  open: number;
  volume: number; // base units over 24 hours
}

export interface MarketServer {
  url: string; // http://127.0.0.1:PORT
  ws: string; // ws://127.0.0.1:PORT
  // Product ids of every subscribe message received so far.
  subscribed(): string[];
  ticks(): number;
  close(): Promise<void>;
}

// Default coins: traded value (last × volume) ranks them SOL, BTC, ETH, ...
export const COINS: Coin[] = [
  { base: "BTC", name: "Bitcoin", last: 97000, open: 95000, volume: 12000 },
  { base: "ETH", name: "Ethereum", last: 3400, open: 3300, volume: 250000 },
  { base: "SOL", name: "Solana", last: 190, open: 170, volume: 9000000 },
  { base: "XRP", name: "XRP", last: 2.3, open: 2.2, volume: 200000000 },
  { base: "DOGE", name: "Dogecoin", last: 0.32, open: 0.35, volume: 500000000 },
  { base: "ADA", name: "Cardano", last: 0.9, open: 0.95, volume: 90000000 },
  { base: "LINK", name: "Chainlink", last: 23, open: 22, volume: 3000000 },
  { base: "AVAX", name: "Avalanche", last: 38, open: 40, volume: 1200000 },
  { base: "USDT", name: "Tether", last: 1, open: 1, volume: 900000000 },
];

function frame(text: string): Buffer {
  const payload = Buffer.from(text, "utf8");
  const n = payload.length;
  const head = n < 126 ? Buffer.from([0x81, n]) : n < 65536 ? Buffer.from([0x81, 126, n >> 8, n & 255]) : Buffer.alloc(0);
  if (n >= 65536) throw new Error("message too large for this server");
  return Buffer.concat([head, payload]);
}

// Reads the client's masked frames; calls back with each text message.
function reader(onText: (text: string) => void, onClose: () => void) {
  let buf = Buffer.alloc(0);
  return (chunk: Buffer) => {
    buf = Buffer.concat([buf, chunk]);
    for (;;) {
      if (buf.length < 2) return;
      const op = buf[0] & 15;
      let len = buf[1] & 127;
      let at = 2;
      if (len === 126) {
        if (buf.length < 4) return;
        len = buf.readUInt16BE(2);
        at = 4;
      } else if (len === 127) {
        if (buf.length < 10) return;
        len = Number(buf.readBigUInt64BE(2));
        at = 10;
      }
      const masked = (buf[1] & 128) !== 0;
      const need = at + (masked ? 4 : 0) + len;
      if (buf.length < need) return;
      const mask = masked ? buf.subarray(at, at + 4) : null;
      const data = Buffer.from(buf.subarray(at + (masked ? 4 : 0), need));
      if (mask) for (let i = 0; i < data.length; i++) data[i] ^= mask[i & 3];
      buf = buf.subarray(need);
      if (op === 1) onText(data.toString("utf8"));
      else if (op === 8) onClose();
    }
  };
}

function tickerMessage(c: Coin, seq: number): string {
  return JSON.stringify({
    type: "ticker",
    sequence: seq,
    product_id: `${c.base}-USD`,
    price: String(c.last),
    open_24h: String(c.open),
    volume_24h: String(c.volume),
    low_24h: String(Math.min(c.open, c.last) * 0.98),
    high_24h: String(Math.max(c.open, c.last) * 1.02),
    volume_30d: "9788783.60117027",
    best_bid: String(c.last),
    best_bid_size: "0.5",
    best_ask: String(c.last),
    best_ask_size: "1.5",
    side: "buy",
    time: new Date().toISOString(),
    trade_id: seq,
    last_size: "0.01",
  });
}

export async function startMarketServer(coins: Coin[] = COINS, tickMs = 250): Promise<MarketServer> {
  const live = coins.map((c) => ({ ...c }));
  const subs: string[] = [];
  const sockets = new Set<Socket>();
  let ticks = 0;
  let seq = 1;

  const server: Server = createServer((req: IncomingMessage, res) => {
    const path = (req.url ?? "").split("?")[0];
    let body: unknown = null;
    if (path === "/products")
      body = live.map((c) => ({ id: `${c.base}-USD`, base_currency: c.base, quote_currency: "USD", status: "online", trading_disabled: false }));
    else if (path === "/products/stats")
      body = Object.fromEntries(
        live.map((c) => [`${c.base}-USD`, { stats_24hour: { open: String(c.open), high: String(c.last), low: String(c.open), last: String(c.last), volume: String(c.volume) } }]),
      );
    else if (path === "/currencies") body = live.map((c) => ({ id: c.base, name: c.name }));
    if (body === null) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify(body));
  });

  server.on("upgrade", (req: IncomingMessage, socket: Socket) => {
    const key = String(req.headers["sec-websocket-key"] ?? "");
    const accept = createHash("sha1").update(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").digest("base64");
    socket.write(`HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`);
    sockets.add(socket);
    const mine = new Set<string>();
    let timer: ReturnType<typeof setInterval> | null = null;
    const stop = () => {
      if (timer) clearInterval(timer);
      sockets.delete(socket);
      socket.destroy();
    };
    socket.on(
      "data",
      reader((text) => {
        const msg = JSON.parse(text) as { type?: string; product_ids?: string[] };
        if (msg.type !== "subscribe") return;
        for (const id of msg.product_ids ?? []) (mine.add(id), subs.push(id));
        socket.write(frame(JSON.stringify({ type: "subscriptions", channels: [{ name: "ticker", product_ids: [...mine] }] })));
        timer ??= setInterval(() => {
          // Every tick moves each subscribed coin a little.
          for (const c of live) {
            if (!mine.has(`${c.base}-USD`)) continue;
            c.last = Number((c.last * (1 + (ticks % 2 ? 0.0004 : -0.0003))).toPrecision(8));
            socket.write(frame(tickerMessage(c, seq++)));
          }
          ticks++;
        }, tickMs);
      }, stop),
    );
    socket.on("close", stop);
    socket.on("error", stop);
  });

  await new Promise<void>((res) => server.listen(0, "127.0.0.1", res));
  const port = (server.address() as AddressInfo).port;
  return {
    url: `http://127.0.0.1:${port}`,
    ws: `ws://127.0.0.1:${port}`,
    subscribed: () => [...subs],
    ticks: () => ticks,
    async close() {
      for (const s of sockets) s.destroy();
      await new Promise<void>((res) => server.close(() => res()));
    },
  };
}
