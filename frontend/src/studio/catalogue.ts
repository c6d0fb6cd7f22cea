// The studio's built-in catalogue: the stocks, ETFs, coins, exchanges, index
// items and news publishers the page picks from and scopes components with.
// Prices, caps and volumes here are sample values; the live data of the back
// end replaces them where it exists (see live.ts).

export const SECTORS: ReadonlyArray<readonly [string, readonly string[]]> = [
  ["Information Technology", ["Semiconductors", "Semiconductor equipment", "Hardware & electronics", "Display", "Software & IT services"]],
  ["Communication Services", ["Internet & platforms", "Games", "Telecom", "Media & entertainment"]],
  ["Consumer Discretionary", ["Automobiles", "Auto parts", "Retail & e-commerce", "Apparel & cosmetics", "Hotels & leisure"]],
  ["Consumer Staples", ["Food & staples retail", "Food & beverage", "Tobacco", "Household products"]],
  ["Health Care", ["Biotech", "Pharmaceuticals", "Medical devices"]],
  ["Financials", ["Banks", "Insurance", "Securities", "Cards & lending"]],
  ["Industrials", ["Shipbuilding", "Defense & aerospace", "Batteries & electrical equipment", "Machinery", "Construction", "Transportation & logistics", "Trading companies"]],
  ["Materials", ["Chemicals", "Steel & metals", "Battery materials"]],
  ["Energy", ["Oil & gas", "Refining", "Renewables"]],
  ["Utilities", ["Electric utilities", "Gas utilities"]],
  ["Real Estate", ["REITs", "Developers"]],
];

// Region → country → its stock markets.
export const REGIONS: ReadonlyArray<readonly [string, ReadonlyArray<readonly [string, readonly string[]]>]> = [
  ["Asia", [["Korea", ["KOSPI", "KOSDAQ"]], ["Japan", ["TSE"]], ["Hong Kong", ["HKEX"]], ["China", ["SSE", "SZSE"]], ["Taiwan", ["TWSE"]], ["India", ["NSE", "BSE"]]]],
  ["Americas", [["United States", ["NYSE", "NASDAQ", "NYSE Arca"]], ["Canada", ["TSX"]], ["Brazil", ["B3"]]]],
  ["Europe", [["United Kingdom", ["LSE"]], ["Germany", ["XETRA"]], ["France", ["Euronext Paris"]], ["Euro area", []]]],
];

export const COUNTRY_CODES: Readonly<Record<string, string>> = {
  Korea: "KR", Japan: "JP", "Hong Kong": "HK", China: "CN", Taiwan: "TW", India: "IN", "United States": "US",
  Canada: "CA", Brazil: "BR", "United Kingdom": "UK", Germany: "DE", France: "FR", "Euro area": "EU",
};

// The region a country belongs to; "Global" for a country outside the table.
export function regionOf(country: string): string {
  for (const [region, countries] of REGIONS) if (countries.some(([c]) => c === country)) return region;
  return "Global";
}

export function marketsOf(country: string): readonly string[] {
  for (const [, countries] of REGIONS) for (const [c, m] of countries) if (c === country) return m;
  return [];
}

export interface StockRow {
  s: string; // symbol (six digits for Korean stocks)
  nm: string;
  type: "Stocks" | "ETFs";
  sec: string; // GICS sector, or "Broad market", "Commodities", "Bonds", "Crypto" for ETFs
  ind: string; // industry; empty for ETFs
  ex: string; // market: NYSE, NASDAQ, NYSE Arca, KOSPI
  cty: string;
  px: number;
  chg: number;
  cap: number; // market cap (ETFs: assets), billions of the quote currency
  amt: number; // traded value, millions of USD
  ccy: "USD" | "KRW";
  live?: boolean; // the price came from the back end; otherwise a sample
  // Sample figures for rule measures: relative volume, % below the 52-week
  // high, opening gap %, days to earnings.
  rvol: number;
  b52: number;
  gap: number;
  earn: number;
}

// A small deterministic spread for sample figures, so every row has its own.
function jitter(seed: string, salt: number): number {
  let h = 2166136261 ^ salt;
  for (let i = 0; i < seed.length; i++) h = Math.imul(h ^ seed.charCodeAt(i), 16777619);
  return ((h >>> 0) % 10000) / 10000;
}
const round2 = (x: number) => Math.round(x * 100) / 100;

const IT = "Information Technology", CS = "Communication Services", CD = "Consumer Discretionary", ST = "Consumer Staples";
const HC = "Health Care", FI = "Financials", IN = "Industrials", MA = "Materials", EN = "Energy", UT = "Utilities", RE = "Real Estate";

// symbol, name, sector, industry, market, sample price (USD), market cap ($bn)
const US: ReadonlyArray<readonly [string, string, string, string, string, number, number]> = [
  ["AAPL", "Apple", IT, "Hardware & electronics", "NASDAQ", 229, 3450],
  ["MSFT", "Microsoft", IT, "Software & IT services", "NASDAQ", 425, 3160],
  ["NVDA", "NVIDIA", IT, "Semiconductors", "NASDAQ", 138, 3380],
  ["AVGO", "Broadcom", IT, "Semiconductors", "NASDAQ", 225, 1050],
  ["AMD", "Advanced Micro Devices", IT, "Semiconductors", "NASDAQ", 125, 203],
  ["INTC", "Intel", IT, "Semiconductors", "NASDAQ", 20, 87],
  ["QCOM", "Qualcomm", IT, "Semiconductors", "NASDAQ", 158, 175],
  ["MU", "Micron Technology", IT, "Semiconductors", "NASDAQ", 98, 109],
  ["AMAT", "Applied Materials", IT, "Semiconductor equipment", "NASDAQ", 172, 141],
  ["LRCX", "Lam Research", IT, "Semiconductor equipment", "NASDAQ", 74, 95],
  ["KLAC", "KLA", IT, "Semiconductor equipment", "NASDAQ", 660, 88],
  ["ORCL", "Oracle", IT, "Software & IT services", "NYSE", 172, 481],
  ["CRM", "Salesforce", IT, "Software & IT services", "NYSE", 335, 320],
  ["ADBE", "Adobe", IT, "Software & IT services", "NASDAQ", 445, 196],
  ["PLTR", "Palantir Technologies", IT, "Software & IT services", "NASDAQ", 72, 165],
  ["GOOGL", "Alphabet", CS, "Internet & platforms", "NASDAQ", 192, 2350],
  ["META", "Meta Platforms", CS, "Internet & platforms", "NASDAQ", 600, 1515],
  ["NFLX", "Netflix", CS, "Media & entertainment", "NASDAQ", 910, 390],
  ["DIS", "Walt Disney", CS, "Media & entertainment", "NYSE", 112, 203],
  ["T", "AT&T", CS, "Telecom", "NYSE", 23, 165],
  ["VZ", "Verizon", CS, "Telecom", "NYSE", 40, 168],
  ["EA", "Electronic Arts", CS, "Games", "NASDAQ", 146, 38],
  ["RBLX", "Roblox", CS, "Games", "NYSE", 58, 37],
  ["AMZN", "Amazon", CD, "Retail & e-commerce", "NASDAQ", 224, 2350],
  ["HD", "Home Depot", CD, "Retail & e-commerce", "NYSE", 410, 407],
  ["TSLA", "Tesla", CD, "Automobiles", "NASDAQ", 420, 1350],
  ["F", "Ford Motor", CD, "Automobiles", "NYSE", 10, 40],
  ["GM", "General Motors", CD, "Automobiles", "NYSE", 53, 58],
  ["NKE", "Nike", CD, "Apparel & cosmetics", "NYSE", 77, 115],
  ["SBUX", "Starbucks", CD, "Hotels & leisure", "NASDAQ", 97, 110],
  ["COST", "Costco", ST, "Food & staples retail", "NASDAQ", 940, 417],
  ["KO", "Coca-Cola", ST, "Food & beverage", "NYSE", 63, 271],
  ["PEP", "PepsiCo", ST, "Food & beverage", "NASDAQ", 154, 211],
  ["PG", "Procter & Gamble", ST, "Household products", "NYSE", 170, 400],
  ["PM", "Philip Morris", ST, "Tobacco", "NYSE", 124, 193],
  ["LLY", "Eli Lilly", HC, "Pharmaceuticals", "NYSE", 780, 740],
  ["JNJ", "Johnson & Johnson", HC, "Pharmaceuticals", "NYSE", 146, 351],
  ["MRK", "Merck", HC, "Pharmaceuticals", "NYSE", 99, 251],
  ["PFE", "Pfizer", HC, "Pharmaceuticals", "NYSE", 26, 147],
  ["AMGN", "Amgen", HC, "Biotech", "NASDAQ", 270, 145],
  ["VRTX", "Vertex Pharmaceuticals", HC, "Biotech", "NASDAQ", 450, 116],
  ["REGN", "Regeneron", HC, "Biotech", "NASDAQ", 730, 80],
  ["ISRG", "Intuitive Surgical", HC, "Medical devices", "NASDAQ", 530, 189],
  ["ABT", "Abbott Laboratories", HC, "Medical devices", "NYSE", 114, 198],
  ["JPM", "JPMorgan Chase", FI, "Banks", "NYSE", 240, 676],
  ["BAC", "Bank of America", FI, "Banks", "NYSE", 45, 346],
  ["WFC", "Wells Fargo", FI, "Banks", "NYSE", 71, 236],
  ["GS", "Goldman Sachs", FI, "Securities", "NYSE", 580, 182],
  ["MS", "Morgan Stanley", FI, "Securities", "NYSE", 130, 210],
  ["V", "Visa", FI, "Cards & lending", "NYSE", 315, 610],
  ["MA", "Mastercard", FI, "Cards & lending", "NYSE", 525, 482],
  ["BRK.B", "Berkshire Hathaway", FI, "Insurance", "NYSE", 460, 990],
  ["BA", "Boeing", IN, "Defense & aerospace", "NYSE", 170, 127],
  ["LMT", "Lockheed Martin", IN, "Defense & aerospace", "NYSE", 495, 117],
  ["RTX", "RTX", IN, "Defense & aerospace", "NYSE", 118, 157],
  ["GE", "GE Aerospace", IN, "Defense & aerospace", "NYSE", 172, 186],
  ["CAT", "Caterpillar", IN, "Machinery", "NYSE", 375, 181],
  ["DE", "Deere", IN, "Machinery", "NYSE", 440, 120],
  ["UPS", "United Parcel Service", IN, "Transportation & logistics", "NYSE", 128, 109],
  ["UNP", "Union Pacific", IN, "Transportation & logistics", "NYSE", 230, 139],
  ["ETN", "Eaton", IN, "Batteries & electrical equipment", "NYSE", 340, 134],
  ["LIN", "Linde", MA, "Chemicals", "NASDAQ", 440, 210],
  ["FCX", "Freeport-McMoRan", MA, "Steel & metals", "NYSE", 40, 58],
  ["NUE", "Nucor", MA, "Steel & metals", "NYSE", 122, 29],
  ["ALB", "Albemarle", MA, "Battery materials", "NYSE", 92, 11],
  ["XOM", "Exxon Mobil", EN, "Oil & gas", "NYSE", 108, 475],
  ["CVX", "Chevron", EN, "Oil & gas", "NYSE", 148, 265],
  ["COP", "ConocoPhillips", EN, "Oil & gas", "NYSE", 99, 128],
  ["VLO", "Valero Energy", EN, "Refining", "NYSE", 125, 40],
  ["FSLR", "First Solar", EN, "Renewables", "NASDAQ", 185, 20],
  ["ENPH", "Enphase Energy", EN, "Renewables", "NASDAQ", 65, 9],
  ["NEE", "NextEra Energy", UT, "Electric utilities", "NYSE", 72, 148],
  ["DUK", "Duke Energy", UT, "Electric utilities", "NYSE", 108, 83],
  ["PLD", "Prologis", RE, "REITs", "NYSE", 108, 100],
  ["AMT", "American Tower", RE, "REITs", "NYSE", 185, 86],
  ["IBM", "IBM", IT, "Software & IT services", "NYSE", 225, 208],
  ["ACN", "Accenture", IT, "Software & IT services", "NYSE", 355, 222],
  ["CME", "CME Group", FI, "Securities", "NASDAQ", 235, 85],
  ["NDAQ", "Nasdaq Inc", FI, "Securities", "NASDAQ", 78, 45],
  ["IBKR", "Interactive Brokers", FI, "Securities", "NASDAQ", 180, 76],
  ["HOOD", "Robinhood Markets", FI, "Securities", "NASDAQ", 40, 35],
  ["COIN", "Coinbase Global", FI, "Securities", "NASDAQ", 270, 68],
  ["PYPL", "PayPal", FI, "Cards & lending", "NASDAQ", 86, 86],
  ["FITB", "Fifth Third Bancorp", FI, "Banks", "NASDAQ", 43, 29],
  ["HBAN", "Huntington Bancshares", FI, "Banks", "NASDAQ", 16.5, 24],
  ["NTRS", "Northern Trust", FI, "Banks", "NASDAQ", 104, 21],
  ["HON", "Honeywell", IN, "Machinery", "NASDAQ", 225, 146],
  ["CSX", "CSX", IN, "Transportation & logistics", "NASDAQ", 33, 64],
  ["PCAR", "PACCAR", IN, "Machinery", "NASDAQ", 108, 57],
  ["AEP", "American Electric Power", UT, "Electric utilities", "NASDAQ", 93, 50],
  ["EXC", "Exelon", UT, "Electric utilities", "NASDAQ", 38, 38],
  ["XEL", "Xcel Energy", UT, "Electric utilities", "NASDAQ", 68, 39],
  ["EQIX", "Equinix", RE, "REITs", "NASDAQ", 940, 91],
  ["DLR", "Digital Realty", RE, "REITs", "NYSE", 180, 60],
  ["DD", "DuPont", MA, "Chemicals", "NYSE", 78, 33],
  ["CEG", "Constellation Energy", UT, "Electric utilities", "NASDAQ", 235, 74],
  ["MDLZ", "Mondelez", ST, "Food & beverage", "NASDAQ", 60, 81],
  ["KDP", "Keurig Dr Pepper", ST, "Food & beverage", "NASDAQ", 32, 44],
  ["TMUS", "T-Mobile US", CS, "Telecom", "NASDAQ", 225, 262],
  ["CMCSA", "Comcast", CS, "Media & entertainment", "NASDAQ", 38, 146],
  ["BKNG", "Booking Holdings", CD, "Hotels & leisure", "NASDAQ", 5000, 165],
  ["GILD", "Gilead Sciences", HC, "Biotech", "NASDAQ", 92, 115],
  ["DVN", "Devon Energy", EN, "Oil & gas", "NYSE", 34, 22],
  ["SLB", "SLB", EN, "Oil & gas", "NYSE", 40, 56],
];

// symbol, name, sector (or Broad market / Commodities / Bonds / Crypto), market, price, assets ($bn)
const ETFS: ReadonlyArray<readonly [string, string, string, string, number, number]> = [
  ["SPY", "SPDR S&P 500 ETF", "Broad market", "NYSE Arca", 590, 630],
  ["VOO", "Vanguard S&P 500 ETF", "Broad market", "NYSE Arca", 543, 580],
  ["QQQ", "Invesco QQQ Trust", "Broad market", "NASDAQ", 515, 320],
  ["VTI", "Vanguard Total Stock Market ETF", "Broad market", "NYSE Arca", 295, 450],
  ["IWM", "iShares Russell 2000 ETF", "Broad market", "NYSE Arca", 225, 72],
  ["DIA", "SPDR Dow Jones Industrial Average ETF", "Broad market", "NYSE Arca", 435, 36],
  ["XLK", "Technology Select Sector SPDR", IT, "NYSE Arca", 235, 72],
  ["SMH", "VanEck Semiconductor ETF", IT, "NASDAQ", 250, 24],
  ["SOXX", "iShares Semiconductor ETF", IT, "NASDAQ", 225, 13],
  ["XLF", "Financial Select Sector SPDR", FI, "NYSE Arca", 48, 50],
  ["XLE", "Energy Select Sector SPDR", EN, "NYSE Arca", 88, 33],
  ["XLV", "Health Care Select Sector SPDR", HC, "NYSE Arca", 140, 38],
  ["XLI", "Industrial Select Sector SPDR", IN, "NYSE Arca", 133, 21],
  ["XLY", "Consumer Discretionary Select Sector SPDR", CD, "NYSE Arca", 225, 23],
  ["XLP", "Consumer Staples Select Sector SPDR", ST, "NYSE Arca", 79, 17],
  ["XLU", "Utilities Select Sector SPDR", UT, "NYSE Arca", 77, 18],
  ["XLC", "Communication Services Select Sector SPDR", CS, "NYSE Arca", 98, 20],
  ["XLRE", "Real Estate Select Sector SPDR", RE, "NYSE Arca", 42, 8],
  ["XLB", "Materials Select Sector SPDR", MA, "NYSE Arca", 86, 5],
  ["GLD", "SPDR Gold Shares", "Commodities", "NYSE Arca", 245, 77],
  ["TLT", "iShares 20+ Year Treasury Bond ETF", "Bonds", "NASDAQ", 88, 58],
  ["IBIT", "iShares Bitcoin Trust", "Crypto", "NASDAQ", 55, 55],
];

// code, English name, sector, industry, sample price (KRW), market cap (KRW tn)
const KR: ReadonlyArray<readonly [string, string, string, string, number, number]> = [
  ["005930", "Samsung Elec", IT, "Semiconductors", 55000, 328],
  ["000660", "SK hynix", IT, "Semiconductors", 178000, 130],
  ["066570", "LG Electronics", IT, "Hardware & electronics", 89000, 15],
  ["006400", "Samsung SDI", IN, "Batteries & electrical equipment", 265000, 18],
  ["009150", "Samsung Electro-Mech", IT, "Hardware & electronics", 125000, 9],
  ["034220", "LG Display", IT, "Display", 9500, 5],
  ["009540", "HD KSOE", IN, "Shipbuilding", 205000, 15],
  ["329180", "HD Hyundai Heavy", IN, "Shipbuilding", 285000, 25],
  ["010140", "Samsung Heavy", IN, "Shipbuilding", 11500, 10],
  ["042660", "Hanwha Ocean", IN, "Shipbuilding", 36000, 11],
  ["010620", "HD Hyundai Mipo", IN, "Shipbuilding", 118000, 5],
  ["010950", "S-Oil", EN, "Refining", 57000, 6],
  ["096770", "SK Innovation", EN, "Refining", 115000, 17],
  ["078930", "GS Holdings", EN, "Refining", 40000, 4],
  ["023530", "Lotte Shopping", CD, "Retail & e-commerce", 58000, 2],
  ["004170", "Shinsegae", CD, "Retail & e-commerce", 125000, 1],
  ["139480", "E-Mart", ST, "Food & staples retail", 68000, 2],
  ["069960", "Hyundai Dept Store", CD, "Retail & e-commerce", 47000, 1],
  ["282330", "BGF Retail", ST, "Food & staples retail", 105000, 2],
  ["007070", "GS Retail", ST, "Food & staples retail", 22000, 2],
  ["005380", "Hyundai Motor", CD, "Automobiles", 215000, 45],
  ["000270", "Kia", CD, "Automobiles", 97000, 38],
  ["012330", "Hyundai Mobis", CD, "Auto parts", 245000, 22],
  ["034020", "Doosan Enerbility", IN, "Machinery", 19000, 12],
  ["241560", "Doosan Bobcat", IN, "Machinery", 41000, 4],
  ["267260", "HD Hyundai Electric", IN, "Batteries & electrical equipment", 350000, 13],
  ["018880", "Hanon Systems", CD, "Auto parts", 4000, 2],
  ["373220", "LG Energy Solution", IN, "Batteries & electrical equipment", 360000, 84],
  ["207940", "Samsung Biologics", HC, "Biotech", 1000000, 71],
  ["068270", "Celltrion", HC, "Biotech", 185000, 40],
  ["105560", "KB Financial", FI, "Banks", 85000, 33],
  ["005490", "POSCO Holdings", MA, "Steel & metals", 260000, 21],
  ["035420", "NAVER", CS, "Internet & platforms", 200000, 32],
];

function stockSample(s: string, cap: number, usdFactor: number): Pick<StockRow, "chg" | "amt" | "rvol" | "b52" | "gap" | "earn"> {
  return {
    chg: round2((jitter(s, 1) - 0.45) * 6),
    // Traded value: a slice of the cap, in millions of dollars.
    amt: Math.round(cap * 1000 * usdFactor * (0.002 + jitter(s, 2) * 0.01) * 10) / 10,
    rvol: round2(0.5 + jitter(s, 3) * 2),
    b52: round2(jitter(s, 4) * 35),
    gap: round2((jitter(s, 5) - 0.5) * 3),
    earn: 1 + Math.floor(jitter(s, 6) * 80),
  };
}

export function usStocks(): StockRow[] {
  return US.map(([s, nm, sec, ind, ex, px, cap]) => ({
    s, nm, type: "Stocks" as const, sec, ind, ex, cty: "United States", px, cap, ccy: "USD" as const,
    ...stockSample(s, cap, 1),
  }));
}

export function etfs(): StockRow[] {
  return ETFS.map(([s, nm, sec, ex, px, cap]) => ({
    s, nm, type: "ETFs" as const, sec, ind: "", ex, cty: "United States", px, cap, ccy: "USD" as const,
    ...stockSample(s, cap, 1),
  }));
}

// Korean stocks: market KOSPI, caps in trillions of won (about $0.75bn each).
export function koreanStocks(): StockRow[] {
  return KR.map(([s, nm, sec, ind, px, cap]) => ({
    s, nm, type: "Stocks" as const, sec, ind, ex: "KOSPI", cty: "Korea", px, cap, ccy: "KRW" as const,
    ...stockSample(s, cap, 0.75),
  }));
}

export const isKoreanCode = (s: string) => /^\d{6}$/.test(s);

export const COIN_CATEGORIES = ["Layer 1", "Layer 2", "DeFi", "Oracle", "Payments", "Exchange token", "Meme", "AI", "Gaming", "Real-world assets", "Stablecoins"];

// symbol, name, category, sample price (USD), sample 24h traded value (M USD)
const COINS: ReadonlyArray<readonly [string, string, string, number, number]> = [
  ["BTC", "Bitcoin", "Layer 1", 97000, 1450], ["ETH", "Ethereum", "Layer 1", 3400, 820], ["SOL", "Solana", "Layer 1", 190, 410],
  ["XRP", "XRP", "Payments", 2.3, 380], ["BNB", "BNB", "Exchange token", 690, 12], ["DOGE", "Dogecoin", "Meme", 0.32, 160],
  ["ADA", "Cardano", "Layer 1", 0.9, 75], ["AVAX", "Avalanche", "Layer 1", 38, 48], ["TRX", "TRON", "Layer 1", 0.25, 3],
  ["LINK", "Chainlink", "Oracle", 23, 66], ["DOT", "Polkadot", "Layer 1", 7, 22], ["ATOM", "Cosmos", "Layer 1", 6.5, 14],
  ["UNI", "Uniswap", "DeFi", 13, 25], ["AAVE", "Aave", "DeFi", 330, 40], ["NEAR", "NEAR Protocol", "Layer 1", 5, 19],
  ["APT", "Aptos", "Layer 1", 9, 12], ["ARB", "Arbitrum", "Layer 2", 0.75, 11], ["OP", "Optimism", "Layer 2", 1.9, 9],
  ["SUI", "Sui", "Layer 1", 4.2, 85], ["PEPE", "Pepe", "Meme", 0.00002, 55], ["USDT", "Tether", "Stablecoins", 1, 240],
  ["DAI", "Dai", "Stablecoins", 1, 8], ["PYUSD", "PayPal USD", "Stablecoins", 1, 4], ["FET", "Artificial Superintelligence Alliance", "AI", 1.3, 16],
  ["RENDER", "Render", "AI", 7, 13], ["IMX", "Immutable", "Gaming", 1.4, 6], ["ONDO", "Ondo", "Real-world assets", 1.3, 21],
];

export interface CoinRow {
  s: string;
  nm: string;
  cat: string;
  px: number;
  chg: number;
  amt: number;
  ex: string;
  set: string;
  live?: boolean; // a market row from the back end; otherwise a sample
}

const CATEGORY_OF = new Map(COINS.map(([s, , cat]) => [s, cat]));

export function coinCategory(s: string): string {
  return CATEGORY_OF.get(s) ?? "";
}

// The sample crypto list: every catalogue coin on Coinbase against USD.
export function sampleCoins(): CoinRow[] {
  return COINS.map(([s, nm, cat, px, amt]) => ({ s, nm, cat, px, chg: round2((jitter(s, 7) - 0.45) * 8), amt, ex: "Coinbase", set: "USD" }));
}

export interface ExchangeInfo {
  name: string;
  region: string;
  sets: readonly string[]; // settlement currencies offered
}

export const LIVE_EXCHANGES: readonly ExchangeInfo[] = [
  { name: "Binance", region: "Global", sets: ["USDT", "USDC", "FDUSD", "BTC", "EUR", "TRY", "BRL", "JPY"] },
  { name: "OKX", region: "Global", sets: ["USDT", "USDC", "BTC", "EUR"] },
  { name: "Bybit", region: "Global", sets: ["USDT", "USDC", "BTC", "EUR"] },
  { name: "Bitget", region: "Global", sets: ["USDT", "USDC", "BTC", "EUR"] },
  { name: "KuCoin", region: "Global", sets: ["USDT", "USDC", "BTC"] },
  { name: "Gate", region: "Global", sets: ["USDT", "USDC", "BTC"] },
  { name: "MEXC", region: "Global", sets: ["USDT", "USDC"] },
  { name: "HTX", region: "Global", sets: ["USDT", "BTC"] },
  { name: "Crypto.com", region: "Global", sets: ["USD", "USDT", "EUR", "BTC"] },
  { name: "Bitfinex", region: "Global", sets: ["USD", "USDT", "EUR", "BTC"] },
  { name: "Coinbase", region: "Americas", sets: ["USD", "USDC", "EUR", "GBP", "BTC"] },
  { name: "Kraken", region: "Americas", sets: ["USD", "EUR", "GBP", "CAD", "AUD", "JPY", "CHF", "USDT", "USDC", "BTC"] },
  { name: "Binance.US", region: "Americas", sets: ["USD", "USDT", "USDC", "BTC"] },
  { name: "Gemini", region: "Americas", sets: ["USD", "EUR", "GBP", "BTC"] },
  { name: "Mercado Bitcoin", region: "Americas", sets: ["BRL"] },
  { name: "Bitstamp", region: "Europe", sets: ["USD", "EUR", "GBP", "USDT", "USDC", "BTC"] },
  { name: "Bitvavo", region: "Europe", sets: ["EUR"] },
  { name: "Upbit", region: "Asia", sets: ["KRW", "BTC", "USDT"] },
  { name: "Bithumb", region: "Asia", sets: ["KRW", "BTC"] },
  { name: "Coinone", region: "Asia", sets: ["KRW"] },
  { name: "bitFlyer", region: "Asia", sets: ["JPY"] },
  { name: "Coincheck", region: "Asia", sets: ["JPY"] },
  { name: "bitbank", region: "Asia", sets: ["JPY"] },
  { name: "Indodax", region: "Asia", sets: ["IDR"] },
  { name: "BtcTurk", region: "Middle East & Africa", sets: ["TRY", "USDT"] },
];

export const SETTLEMENTS = ["USD", "USDT", "USDC", "EUR", "KRW", "JPY", "GBP", "BTC", "TRY", "BRL", "IDR", "AUD", "CAD", "CHF", "FDUSD"];

// The exchanges that offer a settlement currency, in table order.
export function exchangesFor(set: string): string[] {
  return LIVE_EXCHANGES.filter((e) => e.sets.includes(set)).map((e) => e.name);
}

export const EXCHANGE_REGIONS = ["All", "Global", "Americas", "Europe", "Asia", "Middle East & Africa"];

// Exchanges that can only be requested, with their region.
export const REQUEST_EXCHANGES: ReadonlyArray<readonly [string, string]> = [
  ["Bitso", "Americas"], ["NDAX", "Americas"], ["Foxbit", "Americas"], ["OKX US", "Americas"],
  ["Revolut X", "Europe"], ["Coinmate", "Europe"], ["One Trading", "Europe"], ["Paymium", "Europe"], ["Bybit EU", "Europe"],
  ["Gate EU", "Europe"], ["WhiteBIT", "Europe"],
  ["Zaif", "Asia"], ["BTCBOX", "Asia"], ["BitTrade", "Asia"], ["BitoPro", "Asia"], ["Coins.ph", "Asia"], ["Tokocrypto", "Asia"],
  ["Bybit Indonesia", "Asia"], ["ZebPay", "Asia"], ["Bitbns", "Asia"], ["Mudrex", "Asia"], ["HashKey", "Asia"],
  ["BTC Markets", "Asia"], ["Independent Reserve", "Asia"], ["CoinSpot", "Asia"],
  ["Bit2C", "Middle East & Africa"], ["Luno", "Middle East & Africa"],
  ["BingX", "Global"], ["Bitrue", "Global"], ["LBank", "Global"], ["XT.com", "Global"], ["Phemex", "Global"], ["Poloniex", "Global"],
  ["HitBTC", "Global"], ["BigONE", "Global"], ["DigiFinex", "Global"], ["WOO X", "Global"], ["BloFin", "Global"], ["BTSE", "Global"],
  ["CEX.IO", "Global"], ["LATOKEN", "Global"], ["P2B", "Global"], ["Toobit", "Global"], ["WEEX", "Global"], ["Deepcoin", "Global"],
  ["Bequant", "Global"], ["Backpack", "Global"], ["Bullish", "Global"], ["Blockchain.com", "Global"], ["Cryptomus", "Global"],
];

export const MAX_EXCHANGES = 10;

export type IndexGroup = "ix_idx" | "ix_fut" | "ix_vol" | "ix_rate" | "ix_fx" | "ix_cmd";

export interface IndexItem {
  s: string; // the item's name, also its symbol in lists
  g: IndexGroup;
  cty: string;
  yld: boolean; // a yield: moves in basis points
  zone: "A" | "W"; // trading hours: Asian or Western session
  px: number;
  chg: number;
}

// group, name, country, sample level
const INDEX_ITEMS: ReadonlyArray<readonly [IndexGroup, string, string, number]> = [
  ["ix_idx", "KOSPI", "Korea", 2650], ["ix_idx", "KOSDAQ", "Korea", 780], ["ix_idx", "S&P 500", "United States", 5900],
  ["ix_idx", "Nasdaq Composite", "United States", 19200], ["ix_idx", "Dow Jones", "United States", 43500],
  ["ix_idx", "Nikkei 225", "Japan", 39000], ["ix_idx", "Hang Seng", "Hong Kong", 20000], ["ix_idx", "CSI 300", "China", 3900],
  ["ix_idx", "DAX", "Germany", 20000], ["ix_idx", "FTSE 100", "United Kingdom", 8300], ["ix_idx", "Euro Stoxx 50", "Euro area", 4900],
  ["ix_fut", "ES", "United States", 5920], ["ix_fut", "NQ", "United States", 21300], ["ix_fut", "KOSPI 200 fut", "Korea", 350],
  ["ix_fut", "Nikkei fut", "Japan", 39100],
  ["ix_vol", "VIX", "United States", 15.5], ["ix_vol", "VKOSPI", "Korea", 19.8], ["ix_vol", "VSTOXX", "Euro area", 17.2],
  ["ix_rate", "US 10Y", "United States", 4.4], ["ix_rate", "US 2Y", "United States", 4.25], ["ix_rate", "KR 3Y", "Korea", 2.65],
  ["ix_rate", "JP 10Y", "Japan", 1.05], ["ix_rate", "Bund 10Y", "Germany", 2.3],
  ["ix_fx", "DXY", "United States", 106.9], ["ix_fx", "USD/KRW", "Korea", 1435], ["ix_fx", "USD/JPY", "Japan", 153.5],
  ["ix_fx", "EUR/USD", "Euro area", 1.05],
  ["ix_cmd", "Gold", "Global", 2650], ["ix_cmd", "Silver", "Global", 30.5], ["ix_cmd", "WTI", "Global", 70.5], ["ix_cmd", "Brent", "Global", 74],
];
const ASIAN = new Set(["Korea", "Japan", "Hong Kong", "China", "Taiwan", "India"]);

export function indexItems(): IndexItem[] {
  return INDEX_ITEMS.map(([g, s, cty, px]) => ({
    s, g, cty, yld: g === "ix_rate", zone: ASIAN.has(cty) ? "A" : "W", px,
    chg: round2((jitter(s, 8) - 0.5) * (g === "ix_rate" ? 10 : 2)),
  }));
}

export type TermsStatus = "live" | "check" | "perm" | "unk" | "mine" | "licence";

export const STATUS_TEXT: Readonly<Record<TermsStatus, string>> = {
  live: "checked · free to show, source credited",
  check: "probably fine · confirming",
  perm: "not on our list · add it yourself",
  unk: "terms not checked yet",
  mine: "added by you",
  licence: "needs a licence",
};

export interface Publisher {
  name: string;
  short: string;
  type: string;
  lang: string;
  cty: string;
  status: TermsStatus;
  feed: string; // feed address; empty when there is none to read
  topic: string;
  heads: string[]; // latest titles, newest first (samples until live ones arrive)
  live?: boolean; // heads came from the feed
  err?: string; // why the feed's last read failed, as the back end says
}

// type, name, short label, language, country, status, feed, two sample headlines
type PubRow = readonly [string, string, string, string, string, TermsStatus, string, string, string];
const PUBLISHERS: readonly PubRow[] = [
  ["Central banks", "Federal Reserve", "Fed", "English", "United States", "live", "https://www.federalreserve.gov/feeds/press_all.xml", "Federal Reserve issues FOMC statement", "Minutes of the Federal Open Market Committee released"],
  ["Central banks", "European Central Bank", "ECB", "English", "Euro area", "live", "https://www.ecb.europa.eu/rss/press.html", "Monetary policy decisions", "Euro area bank lending survey"],
  ["Central banks", "Central Bank of the Republic of China (Taiwan)", "CBC", "English", "Taiwan", "live", "https://www.cbc.gov.tw/en/rss.xml", "Press release on the policy rate decision", "Foreign exchange reserves at the end of the month"],
  ["Central banks", "Bank of Korea", "한국은행", "Korean", "Korea", "live", "https://www.bok.or.kr/portal/bbs/B0000338/news.rss", "통화정책방향 결정회의 결과", "소비자동향조사 결과"],
  ["Central banks", "Bank of England", "BoE", "English", "United Kingdom", "perm", "https://www.bankofengland.co.uk/rss/news", "Bank Rate decision and minutes", "Financial Stability Report"],
  ["Central banks", "Bank of Japan", "BoJ", "English", "Japan", "perm", "https://www.boj.or.jp/en/rss/whatsnew.xml", "Statement on monetary policy", "Outlook for economic activity and prices"],
  ["Central banks", "Bank of Canada", "BoC", "English", "Canada", "unk", "https://www.bankofcanada.ca/content_type/press-releases/feed/", "Bank of Canada announces policy rate", "Monetary Policy Report"],
  ["Central banks", "Reserve Bank of India", "RBI", "English", "India", "unk", "https://www.rbi.org.in/pressreleases_rss.xml", "Monetary policy statement", "Money supply for the fortnight"],
  ["Central banks", "Hong Kong Monetary Authority", "HKMA", "English", "Hong Kong", "perm", "https://www.hkma.gov.hk/eng/other-information/rss/rss_press-release.xml", "Base rate adjusted", "Half-yearly monetary and financial stability report"],
  ["Central banks", "Deutsche Bundesbank", "Bundesbank", "English", "Germany", "live", "https://www.bundesbank.de/service/rss/en/633286/feed.rss", "Monthly report", "Financial stability review"],
  ["Central banks", "ECB Banking Supervision", "ECB supervision", "English", "Euro area", "live", "https://www.bankingsupervision.europa.eu/rss/press.html", "Supervisory priorities for the coming years", "Results of the stress test"],
  ["Central banks", "Reserve Bank of New Zealand", "RBNZ", "English", "New Zealand", "live", "https://www.rbnz.govt.nz/feeds/news", "Official Cash Rate decision", "Financial Stability Report"],
  ["Central banks", "Reserve Bank of Australia", "RBA", "English", "Australia", "live", "https://www.rba.gov.au/rss/rss-cb-media-releases.xml", "Statement by the Monetary Policy Board", "Statement on Monetary Policy"],
  ["Government", "US Treasury", "Treasury", "English", "United States", "live", "https://home.treasury.gov/system/files/126/ofac.xml", "Treasury announces refunding", "Monthly Treasury statement"],
  ["Government", "SEC", "SEC", "English", "United States", "live", "https://www.sec.gov/news/pressreleases.rss", "SEC charges firm with misleading investors", "SEC adopts amendments to reporting rules"],
  ["Government", "Commodity Futures Trading Commission", "CFTC", "English", "United States", "live", "https://www.cftc.gov/RSS/RSSGP/rssgp.xml", "Commitments of traders report", "CFTC announces advisory committee meeting"],
  ["Government", "CFTC Enforcement", "CFTC enforcement", "English", "United States", "live", "https://www.cftc.gov/RSS/RSSENF/rssenf.xml", "CFTC orders trading firm to pay penalty", "Court enters consent order"],
  ["Government", "FDIC", "FDIC", "English", "United States", "live", "https://www.fdic.gov/news/press-releases/rss.xml", "Quarterly banking profile", "FDIC issues guidance to banks"],
  ["Government", "Office of the Comptroller of the Currency", "OCC", "English", "United States", "live", "https://www.occ.gov/rss/occ_news.xml", "OCC reports on key risks", "Enforcement actions announced"],
  ["Government", "ESMA", "ESMA", "English", "Euro area", "live", "https://www.esma.europa.eu/rss.xml", "ESMA publishes market report", "Consultation on trading rules"],
  ["Government", "European Commission", "EU Commission", "English", "Euro area", "live", "https://ec.europa.eu/commission/presscorner/api/rss", "Economic forecast", "Commission proposes new package"],
  ["Government", "Japan Financial Services Agency", "JFSA", "English", "Japan", "live", "https://www.fsa.go.jp/fsaEnNewsList_rss2.xml", "Publication of financial results of banks", "Administrative action announced"],
  ["Statistics offices", "Bureau of Labor Statistics", "BLS", "English", "United States", "live", "https://www.bls.gov/feed/bls_latest.rss", "Consumer Price Index", "The Employment Situation"],
  ["Statistics offices", "Bureau of Economic Analysis", "BEA", "English", "United States", "live", "https://apps.bea.gov/rss/rss.xml", "Gross Domestic Product, advance estimate", "Personal Income and Outlays"],
  ["Statistics offices", "Statistics Korea", "통계청", "Korean", "Korea", "live", "https://kostat.go.kr/rss/news.xml", "소비자물가동향", "고용동향"],
  ["Statistics offices", "Office for National Statistics", "ONS", "English", "United Kingdom", "live", "https://www.ons.gov.uk/releasecalendar?rss", "Consumer price inflation", "GDP monthly estimate"],
  ["Statistics offices", "US Census Bureau", "Census", "English", "United States", "live", "https://www.census.gov/economic-indicators/indicator.xml", "Advance monthly retail sales", "New residential construction"],
  ["Statistics offices", "US Energy Information Administration", "EIA", "English", "United States", "live", "https://www.eia.gov/rss/todayinenergy.xml", "Weekly petroleum status report", "Short-term energy outlook"],
  ["Statistics offices", "Eurostat", "Eurostat", "English", "Euro area", "live", "https://ec.europa.eu/eurostat/api/dissemination/catalogue/rss/en/statistics-update.rss", "Euro area annual inflation", "Euro area unemployment"],
  ["Statistics offices", "Eurostat News", "Eurostat news", "English", "Euro area", "live", "https://ec.europa.eu/eurostat/en/search?p_p_id=estatsearchportlet_WAR_estatsearchportlet&p_p_lifecycle=2&p_p_resource_id=rss", "GDP and employment flash estimates", "Industrial production"],
  ["Statistics offices", "Destatis", "Destatis", "German", "Germany", "live", "https://www.destatis.de/SiteGlobals/Functions/RSSFeed/EN/RSSNewsfeed/RSSNewsfeed.xml", "Inflationsrate", "Bruttoinlandsprodukt"],
  ["Statistics offices", "INSEE", "INSEE", "French", "France", "live", "https://www.insee.fr/fr/information/rss", "Indice des prix à la consommation", "Climat des affaires"],
  ["Statistics offices", "Hong Kong Census and Statistics Department", "HK C&SD", "English", "Hong Kong", "live", "https://www.censtatd.gov.hk/en/rss/press_release.xml", "Consumer Price Index", "External merchandise trade"],
  ["Statistics offices", "Statistics Canada", "StatCan", "English", "Canada", "live", "https://www150.statcan.gc.ca/n1/dai-quo/rss-eng.xml", "Consumer Price Index", "Labour Force Survey"],
  ["International bodies", "Bank for International Settlements", "BIS", "English", "Global", "perm", "https://www.bis.org/doclist/all_pressrels.rss", "Quarterly Review", "Annual Economic Report"],
  ["Newsrooms", "Reuters", "Reuters", "English", "United Kingdom", "licence", "", "Markets wrap", "Stocks edge higher"],
  ["Newsrooms", "Associated Press", "AP", "English", "United States", "licence", "", "Wall Street closes mixed", "Oil prices slip"],
  ["Newsrooms", "Bloomberg", "Bloomberg", "English", "United States", "licence", "", "Markets today", "Bonds rally"],
  ["Newsrooms", "Wall Street Journal", "WSJ", "English", "United States", "licence", "", "Markets at a glance", "Fed watch"],
  ["Newsrooms", "MarketWatch", "MarketWatch", "English", "United States", "licence", "", "Stock market news", "What to watch this week"],
  ["Newsrooms", "CNBC", "CNBC", "English", "United States", "licence", "", "Stock futures move", "Earnings to watch"],
  ["Newsrooms", "ESPN", "ESPN", "English", "United States", "licence", "", "Scores and highlights", "Transfer news"],
  ["Newsrooms", "Yonhap", "Yonhap", "Korean", "Korea", "licence", "", "코스피 마감", "환율 동향"],
  ["Newsrooms", "Nikkei", "Nikkei", "Japanese", "Japan", "licence", "", "Markets in Tokyo", "Yen moves"],
];

export function publishers(): Publisher[] {
  return PUBLISHERS.map(([type, name, short, lang, cty, status, feed, h1, h2]) => ({
    name, short, type, lang, cty, status, feed, topic: name === "ESPN" ? "Sports" : "Markets & economy", heads: [h1, h2],
  }));
}

export const NEWS_TYPES = ["Central banks", "Government", "Statistics offices", "International bodies", "Newsrooms", "Added by you"];
export const NEWS_LANGS = ["Any", "English", "Korean", "Japanese", "German", "French"];
export const NEWS_TOPICS = ["Markets & economy", "Any"];

// A source the user added by address: status "mine", language and country "Any".
export function userPublisher(name: string, short: string, feed: string): Publisher {
  return { name, short, type: "Added by you", lang: "Any", cty: "Any", status: "mine", feed, topic: "Any", heads: [] };
}
